// The adapters of the Linux desktop. Until the device session exists, the keyboard session is
// the simulated one, fed from Velmora's own windows.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/XdgLoginItem.h"
#include "platform/posix/ExecutablePath.h"
#include "platform/posix/IniPreferences.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/KeyboardFeed.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/QtHttpClient.h"
#include "platform/qt/QtInstanceChannel.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/sim/HidStateFile.h"
#include "platform/sim/Session.h"
#include "platform/sim/SimAccessibility.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdlib>

namespace velmora::platform {
namespace {

std::filesystem::path preferencesFile() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Velmora/com.user.Velmora.ini"))
        .toStdString();
}

// The simulated session stands in for the platform's: its trust and its HID state file are the
// stand-ins' settings.
sim::SessionOptions sessionOptions() {
    return {.trusted = std::getenv("VELMORA_SIM_UNTRUSTED") == nullptr,
            .hidStateFile = sim::HidStateFile::defaultPath(),
            .recordsDeliveries = false};
}

class LinuxAdapters final : public Adapters {
public:
    LinuxAdapters()
        : m_preferences(preferencesFile(), m_console)
        , m_session(sessionOptions())
        , m_accessibility(m_session)
        , m_keyboardFeed(m_session)
        , m_loginItem(QCoreApplication::applicationFilePath())
        , m_termination(m_dispatch) {}

    Ports ports() override {
        return {.console = m_console,
                .bundleInfo = {std::string(build::bundleIdentifier),
                               std::string(build::shortVersion), std::string(build::buildNumber)},
                .preferences = m_preferences,
                .dispatch = m_dispatch,
                .processRunner = m_runner,
                .hidutilPath = resolveToolPath(build::hidutilPath).string(),
                .clock = m_clock,
                .eventServices = m_session,
                .accessibility = m_accessibility,
                .httpClient = m_http,
                .alerts = m_alerts,
                .workspace = m_workspace,
                .loginItem = m_loginItem,
                .statusItem = m_statusItem,
                .termination = m_termination};
    }

private:
    StdoutConsole m_console;
    IniPreferences m_preferences;
    QtDispatch m_dispatch;
    PosixProcessRunner m_runner;
    SystemClock m_clock;
    sim::Session m_session;
    sim::SimAccessibility m_accessibility;
    KeyboardFeed m_keyboardFeed;
    QtHttpClient m_http;
    QtAlerts m_alerts;
    QtWorkspace m_workspace;
    XdgLoginItem m_loginItem;
    TrayStatusItem m_statusItem;
    TerminationSignals m_termination;
};

} // namespace

std::unique_ptr<InstanceChannel> makeInstanceChannel() {
    return std::make_unique<QtInstanceChannel>(std::string(build::bundleIdentifier));
}

std::unique_ptr<Adapters> makeAdapters(const LaunchOptions& /*options*/) {
    return std::make_unique<LinuxAdapters>();
}

} // namespace velmora::platform
