// The adapters of macOS, Velmora's home: Quartz Event Services, Accessibility, CFPreferences,
// the distributed notification center, ServiceManagement, the status bar and the reopen Apple
// event; the queues, the HTTPS client, the processes and the signals are the ones both desktops
// share.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "platform/macos/AppleEventReopen.h"
#include "platform/macos/CFPreferencesStore.h"
#include "platform/macos/DistributedInstanceChannel.h"
#include "platform/macos/MacAccessibility.h"
#include "platform/macos/MacBundleInfo.h"
#include "platform/macos/MacLoginItem.h"
#include "platform/macos/MacStatusItem.h"
#include "platform/macos/MainAppService.h"
#include "platform/macos/NativeAlerts.h"
#include "platform/macos/NativeStatusBar.h"
#include "platform/macos/QuartzEventServices.h"
#include "platform/macos/ReopenEvents.h"
#include "platform/macos/RunningInstance.h"
#include "platform/macos/SystemEventReader.h"
#include "platform/macos/WakeObserver.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/posix/SteadyClock.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/QtHttpClient.h"
#include "platform/qt/QtWorkspace.h"

#include <pwd.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

std::string bundleIdentifier() {
    return std::string(build::bundleIdentifier);
}

// The instance lock lives with the application's support files, a folder of the user's own.
std::filesystem::path instanceLockFile() {
    const passwd* user = ::getpwuid(::getuid());
    const std::filesystem::path home = user != nullptr ? user->pw_dir : "/tmp";
    return home / "Library/Application Support" / bundleIdentifier() / "instance.lock";
}

class MacAdapters final : public Adapters {
public:
    MacAdapters()
        : m_preferences(bundleIdentifier(), m_console)
        , m_events(&mac::readSystemEventFields)
        , m_wake([this] { m_events.systemDidWake(); })
        , m_loginItem(m_appService)
        , m_statusItem(m_statusBar)
        , m_termination(m_dispatch)
        , m_reopen(&mac::applicationHasVisibleWindows)
        , m_launched([this] { m_reopen.install(); }) {
        // Now, and again once AppKit has put its own handler in place.
        m_reopen.install();
    }

    Ports ports() override {
        return {.console = m_console,
                .bundleInfo = mac::readMainBundleInfo(),
                .preferences = m_preferences,
                .dispatch = m_dispatch,
                .processRunner = m_runner,
                .hidutilPath = std::string(build::hidutilPath),
                .clock = m_clock,
                .monotonicClock = m_monotonicClock,
                .eventServices = m_events,
                .accessibility = m_accessibility,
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
    mac::CFPreferencesStore m_preferences;
    QtDispatch m_dispatch;
    PosixProcessRunner m_runner;
    SystemClock m_clock;
    SteadyClock m_monotonicClock;
    mac::QuartzEventServices m_events;
    mac::WakeObserver m_wake;
    mac::MacAccessibility m_accessibility;
    QtHttpClient m_http;
    mac::NativeAlerts m_alerts;
    QtWorkspace m_workspace{m_alerts};
    mac::MainAppService m_appService;
    mac::MacLoginItem m_loginItem;
    mac::NativeStatusBar m_statusBar;
    mac::MacStatusItem m_statusItem;
    TerminationSignals m_termination;
    mac::AppleEventReopen m_reopen;
    mac::FinishedLaunchingObserver m_launched;
};

} // namespace

std::unique_ptr<InstanceChannel> makeInstanceChannel() {
    return std::make_unique<mac::DistributedInstanceChannel>(
        std::vector<std::string>{bundleIdentifier() + ".OpenConfig"}, instanceLockFile(),
        [] { mac::activateRunningInstance(bundleIdentifier()); });
}

// The simulated session is the Linux desktop's way to try Velmora without its devices; a Mac
// has the real session, so the option changes nothing here.
std::unique_ptr<Adapters> makeAdapters(const LaunchOptions& /*options*/) {
    return std::make_unique<MacAdapters>();
}

} // namespace velmora::platform
