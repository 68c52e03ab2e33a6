// The adapters of the Linux desktop. The keyboard session is the device session (the machine's
// keyboards through evdev and uinput), or with --simulated the simulated one, fed from Velmora's
// own windows.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "platform/linux/DeviceAccessibility.h"
#include "platform/linux/DeviceSession.h"
#include "platform/linux/EvdevSystem.h"
#include "platform/linux/LoginSession.h"
#include "platform/linux/SeatFollower.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/X11CapsLockState.h"
#include "platform/linux/XdgLoginItem.h"
#include "platform/posix/ExecutablePath.h"
#include "platform/posix/IniPreferences.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/posix/SteadyClock.h"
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
sim::SessionOptions sessionOptions(const MonotonicClock& clock) {
    return {.trusted = std::getenv("VELMORA_SIM_UNTRUSTED") == nullptr,
            .hidStateFile = sim::HidStateFile::defaultPath(),
            .recordsDeliveries = false,
            .clock = &clock};
}

// The keyboard session with the trust it needs.
class KeyboardSession {
public:
    virtual ~KeyboardSession() = default;
    virtual EventServices& events() = 0;
    virtual Accessibility& trust() = 0;
};

class SimulatedKeyboardSession final : public KeyboardSession {
public:
    SimulatedKeyboardSession()
        : m_session(sessionOptions(m_clock))
        , m_accessibility(m_session)
        , m_feed(m_session, &m_capsLock) {}
    EventServices& events() override { return m_session; }
    Accessibility& trust() override { return m_accessibility; }

private:
    SteadyClock m_clock; // fed from the windows as keys come: real time
    sim::Session m_session;
    sim::SimAccessibility m_accessibility;
    X11CapsLockState m_capsLock;
    KeyboardFeed m_feed;
};

// The HID layer reads the user key mapping where velmora-hidutil keeps it, as in the simulation.
// The devices are held only while the login session is the active one of its seat.
class DeviceKeyboardSession final : public KeyboardSession {
public:
    DeviceKeyboardSession(Dispatch& dispatch, Console& console)
        : m_session(m_system, dispatch,
                    {.hidStateFile = sim::HidStateFile::defaultPath(), .console = &console})
        , m_accessibility(m_session)
        , m_login(devices::chooseLoginSession(dispatch, &devices::loginManagerSession))
        , m_follower(*m_login, m_session, console) {}
    EventServices& events() override { return m_session; }
    Accessibility& trust() override { return m_accessibility; }

private:
    devices::EvdevSystem m_system;
    devices::DeviceSession m_session;
    devices::DeviceAccessibility m_accessibility;
    std::unique_ptr<devices::LoginSession> m_login;
    devices::SeatFollower m_follower;
};

std::unique_ptr<KeyboardSession> makeKeyboardSession(const LaunchOptions& options,
                                                     Dispatch& dispatch, Console& console) {
    if (options.simulatedSession) {
        return std::make_unique<SimulatedKeyboardSession>();
    }
    return std::make_unique<DeviceKeyboardSession>(dispatch, console);
}

// The Linux desktops have no reopen event: a second launch hands over through the instance
// channel instead.
class NoReopenRequests final : public ReopenRequests {
public:
    void setHandler(std::function<void(bool)> /*onReopen*/) override {}
};

class LinuxAdapters final : public Adapters {
public:
    explicit LinuxAdapters(const LaunchOptions& options)
        : m_preferences(preferencesFile(), m_console)
        , m_keyboard(makeKeyboardSession(options, m_dispatch, m_console))
        , m_loginItem(QCoreApplication::applicationFilePath())
        , m_termination(m_dispatch) {
        // An autostart entry left by an older install would start a program that is gone.
        std::string error;
        if (!m_loginItem.correctStaleEntry(error)) {
            m_console.line("Launch at login: could not correct the autostart entry: " + error);
        }
    }

    Ports ports() override {
        return {.console = m_console,
                .bundleInfo = {std::string(build::bundleIdentifier),
                               std::string(build::shortVersion), std::string(build::buildNumber)},
                .preferences = m_preferences,
                .dispatch = m_dispatch,
                .processRunner = m_runner,
                .hidutilPath = resolveToolPath(build::hidutilPath).string(),
                .clock = m_clock,
                .monotonicClock = m_monotonicClock,
                .eventServices = m_keyboard->events(),
                .accessibility = m_keyboard->trust(),
                .httpClient = m_http,
                .alerts = m_alerts,
                .workspace = m_workspace,
                .loginItem = m_loginItem,
                .statusItem = m_statusItem,
                .termination = m_termination,
                .reopen = m_reopen};
    }

private:
    StdoutConsole m_console;
    IniPreferences m_preferences;
    QtDispatch m_dispatch;
    PosixProcessRunner m_runner;
    SystemClock m_clock;
    SteadyClock m_monotonicClock;
    std::unique_ptr<KeyboardSession> m_keyboard;
    QtHttpClient m_http;
    QtAlerts m_alerts;
    QtWorkspace m_workspace{m_alerts};
    XdgLoginItem m_loginItem;
    TrayStatusItem m_statusItem;
    TerminationSignals m_termination;
    NoReopenRequests m_reopen;
};

} // namespace

std::unique_ptr<InstanceChannel> makeInstanceChannel() {
    return std::make_unique<QtInstanceChannel>(std::string(build::bundleIdentifier));
}

std::unique_ptr<Adapters> makeAdapters(const LaunchOptions& options) {
    return std::make_unique<LinuxAdapters>(options);
}

} // namespace velmora::platform
