#include "shell/Composition.h"

#include "debugger/DebugView.h"
#include "editor/AddMappingView.h" // completes the sheet type MappingListView.h points to
#include "editor/MappingListView.h"

#include <QApplication>

namespace velmora::ui {

Composition::Composition(const platform::Ports& ports, platform::InstanceChannel& channel)
    : m_ports(ports)
    , m_engine({ports.preferences, ports.dispatch, ports.processRunner, ports.console,
                ports.eventServices, ports.hidutilPath, ports.clock})
    , m_updateChecker(ports.preferences, ports.clock, ports.httpClient, ports.dispatch,
                      ports.alerts, ports.workspace, ports.bundleInfo)
    , m_delegate({ports.preferences, ports.dispatch, ports.accessibility, ports.alerts,
                  ports.workspace, m_engine.store(), m_engine.tapManager(), m_engine.hidUtil(),
                  ports.statusItem, ports.reopen},
                 {[this] { m_updateChecker.checkForUpdatesIfNeeded(); },
                  [this] { return makeConfigurationContent(); },
                  [this] { return makeDebugContent(); }}) {
    channel.listen([this](const std::string& message) {
        if (message == AppDelegate::openConfigMessage) {
            m_delegate.handleOpenConfigNotification();
        }
    });
    ports.termination.setHandler([] { QCoreApplication::quit(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &m_delegate,
                     [this] { m_delegate.applicationWillTerminate(); });
}

Composition::~Composition() {
    m_delegate.applicationWillTerminate();
}

void Composition::launch() {
    m_delegate.applicationDidFinishLaunching();
}

QWidget* Composition::makeConfigurationContent() {
    return new MappingListView(m_engine.store(), m_engine.tapManager(), m_ports.eventServices,
                               m_ports.dispatch, m_ports.preferences, m_ports.loginItem,
                               m_ports.console, m_ports.bundleInfo, m_delegate);
}

QWidget* Composition::makeDebugContent() {
    return new DebugView(m_ports.eventServices, m_engine.store(), m_engine.tapManager(),
                         m_ports.dispatch, m_ports.clock, m_ports.console);
}

} // namespace velmora::ui
