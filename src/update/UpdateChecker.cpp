#include "update/UpdateChecker.h"

#include "update/ReadableText.h"
#include "update/VersionNumbers.h"
#include "update/WebURL.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::core {

// The checker as the request's completion sees it: a pointer that the checker clears when it
// goes. The completion runs on another thread, so the pointer is read under a lock there; the
// main queue's work runs on the checker's own thread and cannot race its destruction.
class UpdateChecker::Lifeline {
public:
    explicit Lifeline(UpdateChecker& owner)
        : m_owner(&owner) {}

    void release() {
        const std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

    // Holds the lock while `work` runs, so the checker stays alive meanwhile.
    template <typename Work> void withOwner(Work&& work) {
        const std::lock_guard lock(m_mutex);
        if (m_owner != nullptr) {
            std::forward<Work>(work)(*m_owner);
        }
    }

    UpdateChecker* owner() {
        const std::lock_guard lock(m_mutex);
        return m_owner;
    }

private:
    std::mutex m_mutex;
    UpdateChecker* m_owner;
};

UpdateChecker::UpdateChecker(platform::Preferences& preferences, platform::Clock& clock,
                             platform::HttpClient& http, platform::Dispatch& dispatch,
                             platform::Alerts& alerts, platform::Workspace& workspace,
                             const platform::BundleInfo& bundle, std::string versionURL)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_http(http)
    , m_dispatch(dispatch)
    , m_alerts(alerts)
    , m_workspace(workspace)
    , m_runningVersion(runningVersion(bundle))
    , m_runningBuild(runningBuild(bundle))
    , m_versionURL(std::move(versionURL))
    , m_lifeline(std::make_shared<Lifeline>(*this)) {}

UpdateChecker::~UpdateChecker() {
    m_lifeline->release();
}

// A stored time that is not a number, infinite or later than now cannot be a check that has
// happened: NaN compares false with everything and would turn the check off for good, and a
// time far in the future would do the same for years.
double UpdateChecker::lastCheck(double now) const {
    const double stored = m_preferences.number(lastCheckKey).value_or(0);
    return std::isfinite(stored) && stored <= now ? stored : 0;
}

void UpdateChecker::checkForUpdatesIfNeeded() {
    const double now = m_clock.now();
    if (now - lastCheck(now) > checkInterval) {
        m_preferences.setNumber(lastCheckKey, now);
        checkForUpdates();
    }
}

void UpdateChecker::checkForUpdates() {
    m_http.get(m_versionURL,
               [lifeline = m_lifeline, version = m_runningVersion,
                build = m_runningBuild](std::optional<platform::HttpResponse> response) {
                   // The status code is not looked at: a document is a document, whatever came with
                   // it.
                   if (response) {
                       offerIfNewer(lifeline, response->body, version, build);
                   }
               });
}

void UpdateChecker::offerIfNewer(const std::shared_ptr<Lifeline>& lifeline, std::string_view body,
                                 std::string_view runningVersion, std::int64_t runningBuild) {
    std::optional<VersionInfo> info = decodeVersionInfo(body);
    if (!info || !isNewerVersion(info->version, info->build, runningVersion, runningBuild)) {
        return;
    }
    lifeline->withOwner([&](UpdateChecker& checker) {
        checker.m_dispatch.mainAsync([lifeline, info = std::move(*info)] {
            if (UpdateChecker* owner = lifeline->owner()) {
                owner->showUpdateAlert(info);
            }
        });
    });
}

void UpdateChecker::showUpdateAlert(const VersionInfo& info) {
    platform::Alert alert;
    alert.messageText = "Update Available";
    // Both texts come from the server: cut to what an alert can show, so a huge document
    // neither pushes the buttons off screen nor keeps the main thread busy laying it out, and
    // without direction controls, which could make the alert read otherwise than it says.
    alert.informativeText =
        "Velmora " + readableExcerpt(withoutBidiControls(info.version), versionCharacterLimit, 1) +
        " is available.\n\n" +
        readableExcerpt(withoutBidiControls(info.releaseNotes), notesCharacterLimit,
                        notesLineLimit);
    alert.style = platform::Alert::Style::informational;
    alert.buttons = {"Download", "Later"};
    const std::size_t download = 0;
    if (m_alerts.runModal(alert) == download && isWebURL(info.downloadURL)) {
        m_workspace.openURL(info.downloadURL);
    }
}

bool UpdateChecker::isNewerVersion(std::string_view offeredVersion, std::int64_t offeredBuild,
                                   std::string_view runningVersion, std::int64_t runningBuild) {
    const std::vector<std::int64_t> offered = versionNumbers(offeredVersion);
    const std::vector<std::int64_t> running = versionNumbers(runningVersion);
    const std::size_t positions = std::max(offered.size(), running.size());
    for (std::size_t i = 0; i < positions; ++i) {
        const std::int64_t offeredNumber = i < offered.size() ? offered[i] : 0;
        const std::int64_t runningNumber = i < running.size() ? running[i] : 0;
        if (offeredNumber != runningNumber) {
            return offeredNumber > runningNumber;
        }
    }
    return runningBuild < offeredBuild;
}

std::string UpdateChecker::runningVersion(const platform::BundleInfo& bundle) {
    return bundle.shortVersion.value_or("0");
}

std::int64_t UpdateChecker::runningBuild(const platform::BundleInfo& bundle) {
    return decimalInteger(bundle.buildVersion.value_or("0")).value_or(0);
}

} // namespace velmora::core
