#include "update/UpdateChecker.h"

#include "FakeClock.h"
#include "FakeDesktop.h"
#include "FakeHttpClient.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace velmora::core {
namespace {

using test::FakeAlerts;
using test::FakeClock;
using test::FakeHttpClient;
using test::FakeWorkspace;

constexpr double launchTime = 1'800'000'000;
constexpr double hour = 3600;
const std::string versionURL = "https://updates.test/version.json";

std::string document(const std::string& version, int build,
                     const std::string& downloadURL = "https://velmora.test/download",
                     const std::string& notes = "Faster keys.") {
    return R"({"version":")" + version + R"(","build":)" + std::to_string(build) +
           R"(,"downloadURL":")" + downloadURL + R"(","releaseNotes":")" + notes + R"("})";
}

struct CheckerFixture {
    explicit CheckerFixture(platform::BundleInfo bundle = {"com.user.Velmora", "1.2", "5"},
                            double now = launchTime)
        : clock(now)
        , checker(std::make_unique<UpdateChecker>(preferences, clock, http, dispatch, alerts,
                                                  workspace, bundle, versionURL)) {}

    // Answers the request with `body`, as a worker would, then lets the main queue run.
    void answerAndSettle(int status, const std::string& body) {
        std::thread worker([&] { http.answer(status, body); });
        worker.join();
        dispatch.drainMain();
    }

    platform::MemoryPreferences preferences;
    FakeClock clock;
    FakeHttpClient http;
    platform::ManualDispatch dispatch;
    FakeAlerts alerts{1};
    FakeWorkspace workspace;
    std::unique_ptr<UpdateChecker> checker;
};

TEST(UpdateCheckerSchedule, ChecksWhenTheLastCheckIsMoreThanADayAgo) {
    struct Case {
        const char* name;
        std::optional<double> stored;
        bool checks;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, true},
        {"23 hours later", launchTime - 23 * hour, false},
        {"exactly a day later", launchTime - 86400, false},
        {"a day and a second later", launchTime - 86401, true},
        {"a year later", launchTime - 365 * 24 * hour, true},
        {"checked at this very moment", launchTime, false},
        // A time that cannot be a past check counts as none, or the check would stay off for
        // as long as the stored value says.
        {"clock turned back", launchTime + 30 * 24 * hour, true},
        {"a second in the future", launchTime + 1, true},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), true},
        {"infinitely late", std::numeric_limits<double>::infinity(), true},
        {"infinitely early", -std::numeric_limits<double>::infinity(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckerFixture f;
        if (c.stored) {
            f.preferences.setNumber(UpdateChecker::lastCheckKey, *c.stored);
        }
        std::optional<double> storedAtRequest;
        f.http.onGet = [&] { storedAtRequest = f.preferences.number("Velmora.LastUpdateCheck"); };

        f.checker->checkForUpdatesIfNeeded();

        if (c.checks) {
            EXPECT_EQ(f.http.urls(), std::vector<std::string>{versionURL});
            EXPECT_EQ(storedAtRequest, launchTime); // before any answer can come
        } else {
            EXPECT_TRUE(f.http.urls().empty());
            EXPECT_EQ(f.preferences.number("Velmora.LastUpdateCheck"), c.stored);
        }
    }
}

TEST(UpdateCheckerSchedule, AFailedCheckWaitsForTheNextDay) {
    CheckerFixture f;
    f.checker->checkForUpdatesIfNeeded();
    f.http.answer(std::nullopt);
    f.dispatch.drainAll();

    UpdateChecker nextLaunch(f.preferences, f.clock, f.http, f.dispatch, f.alerts, f.workspace,
                             {"com.user.Velmora", "1.2", "5"}, versionURL);
    nextLaunch.checkForUpdatesIfNeeded();
    EXPECT_EQ(f.http.urls().size(), 1U);
    EXPECT_EQ(f.preferences.number("Velmora.LastUpdateCheck"), launchTime);
    EXPECT_TRUE(f.alerts.shown.empty());
}

TEST(UpdateCheckerAnswer, OffersANewerVersionOnTheMainQueue) {
    CheckerFixture f;
    f.checker->checkForUpdates();
    std::thread worker([&] {
        f.http.answer(
            200, document("1.3.0", 1, "https://velmora.test/dl", "Faster keys.\\nFewer bugs."));
    });
    worker.join();
    EXPECT_TRUE(f.alerts.shown.empty()); // nothing is shown off the main thread

    f.dispatch.drainMain();

    ASSERT_EQ(f.alerts.shown.size(), 1U);
    const platform::Alert& alert = f.alerts.shown[0];
    EXPECT_EQ(alert.messageText, "Update Available");
    EXPECT_EQ(alert.informativeText, "Velmora 1.3.0 is available.\n\nFaster keys.\nFewer bugs.");
    EXPECT_EQ(alert.style, platform::Alert::Style::informational);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Download", "Later"}));
}

TEST(UpdateCheckerAnswer, ShowsNothingUnlessTheDocumentOffersANewerVersion) {
    struct Case {
        const char* name;
        std::optional<platform::HttpResponse> response;
        int alerts;
    };
    const Case cases[] = {
        {"newer, with a server error status", platform::HttpResponse{500, document("1.3", 1)}, 1},
        {"same version and build", platform::HttpResponse{200, document("1.2.0", 5)}, 0},
        {"same version, newer build", platform::HttpResponse{200, document("1.2", 6)}, 1},
        {"older version", platform::HttpResponse{200, document("1.1.9", 99)}, 0},
        {"failure", std::nullopt, 0},
        {"empty body", platform::HttpResponse{200, ""}, 0},
        {"bad JSON", platform::HttpResponse{200, "<html>Not Found</html>"}, 0},
        {"build as a string",
         platform::HttpResponse{
             200, R"({"version":"9.0","build":"1","downloadURL":"u","releaseNotes":"n"})"},
         0},
        {"a member missing",
         platform::HttpResponse{200, R"({"version":"9.0","build":1,"downloadURL":"u"})"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckerFixture f;
        f.checker->checkForUpdates();
        f.http.answer(c.response);
        f.dispatch.drainAll();
        EXPECT_EQ(f.alerts.shown.size(), static_cast<std::size_t>(c.alerts));
        EXPECT_TRUE(f.workspace.opened.empty());
    }
}

TEST(UpdateCheckerAnswer, ABundleWithoutBuildVersionComparesAgainstBuildZero) {
    CheckerFixture f({"com.user.Velmora", "1.2", std::nullopt});
    f.checker->checkForUpdates();
    f.answerAndSettle(200, document("1.2", 1));
    EXPECT_EQ(f.alerts.shown.size(), 1U);

    CheckerFixture unversioned({"com.user.Velmora", std::nullopt, std::nullopt});
    unversioned.checker->checkForUpdates();
    unversioned.answerAndSettle(200, document("0.0.1", 0));
    EXPECT_EQ(unversioned.alerts.shown.size(), 1U) << "a missing version reads as \"0\"";
}

TEST(UpdateCheckerAnswer, DropsAnAnswerThatOutlivesTheChecker) {
    CheckerFixture beforeAnswer;
    beforeAnswer.checker->checkForUpdates();
    beforeAnswer.checker.reset();
    beforeAnswer.http.answer(200, document("9.0", 1));
    EXPECT_EQ(beforeAnswer.dispatch.pendingMain(), 0U);

    CheckerFixture beforeAlert;
    beforeAlert.checker->checkForUpdates();
    beforeAlert.http.answer(200, document("9.0", 1));
    beforeAlert.checker.reset();
    beforeAlert.dispatch.drainMain();
    EXPECT_TRUE(beforeAlert.alerts.shown.empty());
}

TEST(UpdateCheckerAlert, ShowsTheServersTextsCutToAReadableLength) {
    struct Case {
        const char* name;
        std::string version;
        std::string notes;
        std::string informativeText;
    };
    const std::string megabyte(1 << 20, 'x');
    const Case cases[] = {
        {"short texts as they are", "1.3", "Faster keys.",
         "Velmora 1.3 is available.\n\nFaster keys."},
        {"a megabyte of notes", "1.3", megabyte,
         "Velmora 1.3 is available.\n\n" + std::string(1000, 'x') + "…"},
        {"a thousand lines of notes", "1.3", std::string(1000, '\n') + "end",
         "Velmora 1.3 is available.\n\n…"},
        {"a megabyte of version", "9." + megabyte, "n",
         "Velmora 9." + std::string(38, 'x') + "… is available.\n\nn"},
        {"a version of several lines", "9.0\n\nGet it now", "n", "Velmora 9.0… is available.\n\nn"},
        // "Velmora 9.0 is available." read right to left after the override: "…elbaliava si".
        {"direction controls", "9.0\u202E\u2066", "\u202Enotes\u200F",
         "Velmora 9.0 is available.\n\nnotes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckerFixture f;
        f.checker->showUpdateAlert({c.version, 1, "https://velmora.test/dl", c.notes});
        ASSERT_EQ(f.alerts.shown.size(), 1U);
        EXPECT_EQ(f.alerts.shown[0].informativeText, c.informativeText);
    }
}

TEST(UpdateCheckerAlert, DownloadOpensOnlyWebPages) {
    struct Case {
        std::string downloadURL;
        std::size_t answer;
        bool opens;
    };
    const Case cases[] = {
        {"https://velmora.test/download/1.3", 0, true},
        {"http://velmora.test/download", 0, true},
        {"https://velmora.test/download/1.3", 1, false}, // "Later"
        {"not a url", 0, false},
        {"", 0, false},
        {"file:///Applications/Velmora.app", 0, false},
        {"javascript:alert(1)", 0, false},
        {"velmora-helper://install?pkg=evil", 0, false},
        {"https://velmora.test/a b", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downloadURL);
        CheckerFixture f;
        f.alerts.answer = c.answer;
        f.checker->showUpdateAlert({"1.3", 1, c.downloadURL, "Notes"});
        ASSERT_EQ(f.alerts.shown.size(), 1U);
        EXPECT_EQ(f.workspace.opened,
                  c.opens ? std::vector<std::string>{c.downloadURL} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace velmora::core
