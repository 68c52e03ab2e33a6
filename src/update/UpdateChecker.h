#pragma once

#include "platform/Alerts.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"
#include "update/UpdateBuildConfig.h"
#include "update/VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::core {

// Looks at the version document at most once a day and offers a newer version in an alert.
// The ports must outlive the checker. The checker itself may go while a request is out: the
// answer is then dropped.
class UpdateChecker {
public:
    static constexpr std::string_view lastCheckKey = "Velmora.LastUpdateCheck";
    static constexpr double checkInterval = 86400; // seconds
    // How much of the server's texts the alert shows; the rest is cut with an ellipsis.
    static constexpr std::size_t versionCharacterLimit = 40;
    static constexpr std::size_t notesCharacterLimit = 1000;
    static constexpr std::size_t notesLineLimit = 15;

    UpdateChecker(platform::Preferences& preferences, platform::Clock& clock,
                  platform::HttpClient& http, platform::Dispatch& dispatch,
                  platform::Alerts& alerts, platform::Workspace& workspace,
                  const platform::BundleInfo& bundle,
                  std::string versionURL = std::string(build::updateVersionURL));
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Main thread; returns at once. Checks when the last check is more than a day ago, and
    // stores the time first, so a check that fails waits for a launch a day later. A stored
    // time that is not finite or lies in the future counts as never checked.
    void checkForUpdatesIfNeeded();
    // Main thread; returns at once. The answer is decoded and compared where the client
    // completes; a newer version reaches showUpdateAlert through the main queue. Every failure
    // is silent.
    void checkForUpdates();
    // Main thread: the modal alert, with the version and the notes cut to a readable length;
    // "Download" opens the download page when it is a web URL.
    void showUpdateAlert(const VersionInfo& info);

    // Compares the numbers of the two version texts position by position (a missing one counts
    // as 0); when they are all equal, the build numbers decide.
    static bool isNewerVersion(std::string_view offeredVersion, std::int64_t offeredBuild,
                               std::string_view runningVersion, std::int64_t runningBuild);

    // The running version as the comparison takes it: the short version or "0", and the build
    // version read as a decimal integer or 0.
    static std::string runningVersion(const platform::BundleInfo& bundle);
    static std::int64_t runningBuild(const platform::BundleInfo& bundle);

    const std::string& versionURL() const { return m_versionURL; }

private:
    class Lifeline;

    double lastCheck(double now) const;
    static void offerIfNewer(const std::shared_ptr<Lifeline>& lifeline, std::string_view body,
                             std::string_view runningVersion, std::int64_t runningBuild);

    platform::Preferences& m_preferences;
    platform::Clock& m_clock;
    platform::HttpClient& m_http;
    platform::Dispatch& m_dispatch;
    platform::Alerts& m_alerts;
    platform::Workspace& m_workspace;
    const std::string m_runningVersion;
    const std::int64_t m_runningBuild;
    const std::string m_versionURL;
    std::shared_ptr<Lifeline> m_lifeline;
};

} // namespace velmora::core
