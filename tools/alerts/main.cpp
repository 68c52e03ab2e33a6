// velmora-alert-preview: the update alert exactly as the update checker builds it, for a made-up
// newer version, on the program's own alert and URL adapters: "Download" opens the address with
// the desktop's browser, or, where there is none, tells the user so in an alert of its own. The
// program shows it only when its update server offers a newer version, which no machine that
// takes the README's screenshots has at hand; scripts/screenshots.sh takes its picture here.
#include "BuildConfig.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtHttpClient.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "update/UpdateChecker.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace velmora;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    platform::SystemClock clock;
    platform::QtHttpClient http; // asked nothing: the document is given below
    platform::QtAlerts alerts;
    platform::QtWorkspace workspace(alerts);
    core::UpdateChecker checker(preferences, clock, http, dispatch, alerts, workspace,
                                {std::string(build::bundleIdentifier),
                                 std::string(build::shortVersion),
                                 std::string(build::buildNumber)});
    checker.showUpdateAlert({"9.0", 90, "https://velmora.example/download/Velmora-9.0.zip",
                             "Caps Lock mappings apply at once on every keyboard.\n"
                             "The key picker opens beside the sheet."});
    return 0;
}
