#include "shell/Composition.h"

#include "BuildConfig.h"
#include "debugger/DebugView.h"
#include "editor/AddMappingView.h" // completes the sheet type MappingListView.h points to
#include "editor/MappingListView.h"
#include "platform/posix/ExecutablePath.h"
#include "platform/sim/HidStateFile.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

namespace velmora::ui {
namespace {

QString preferencesFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora/com.user.Velmora.ini");
}

// The simulated session stands in for the platform's: its trust and its HID state file are the
// stand-ins' settings.
sim::SessionOptions sessionOptions() {
    return {.trusted = std::getenv("VELMORA_SIM_UNTRUSTED") == nullptr,
            .hidStateFile = sim::HidStateFile::defaultPath(),
            .recordsDeliveries = false};
}

} // namespace

Composition::Composition(platform::QtInstanceChannel& channel)
    : m_bundle{std::string(build::bundleIdentifier), std::string(build::shortVersion),
               std::string(build::buildNumber)}
    , m_preferences(preferencesFile())
    , m_loginItem(QCoreApplication::applicationFilePath())
    , m_hidUtil(m_runner, m_console, platform::resolveToolPath(build::hidutilPath).string())
    , m_session(sessionOptions())
    , m_accessibility(m_session)
    , m_store(m_preferences, m_dispatch, m_hidUtil, m_console)
    , m_tapManager(m_session, m_store, m_console)
    , m_updateChecker(m_preferences, m_clock, m_http, m_dispatch, m_alerts, m_workspace, m_bundle)
    , m_delegate({m_preferences, m_dispatch, m_accessibility, m_alerts, m_workspace, m_store,
                  m_tapManager, m_hidUtil, m_statusItem},
                 {[this] { m_updateChecker.checkForUpdatesIfNeeded(); },
                  [this]() -> QWidget* {
                      return new MappingListView(m_store, m_tapManager, m_session, m_dispatch,
                                                 m_preferences, m_loginItem, m_console, m_bundle,
                                                 m_delegate);
                  },
                  [this]() -> QWidget* {
                      return new DebugView(m_session, m_store, m_tapManager, m_dispatch, m_clock,
                                           m_console);
                  }})
    , m_keyboardFeed(m_session)
    , m_signals([] { QCoreApplication::quit(); }) {
    channel.listen([this](const std::string& message) {
        if (message == AppDelegate::openConfigMessage) {
            m_delegate.handleOpenConfigNotification();
        }
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &m_delegate,
                     [this] { m_delegate.applicationWillTerminate(); });
}

Composition::~Composition() {
    m_delegate.applicationWillTerminate();
    // Refreshes still queued hold the store; they finish before it goes.
    m_dispatch.waitForBackground();
}

void Composition::launch() {
    m_delegate.applicationDidFinishLaunching();
}

} // namespace velmora::ui
