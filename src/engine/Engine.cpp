#include "engine/Engine.h"

namespace velmora::core {

Engine::Engine(const EnginePorts& ports)
    : m_dispatch(ports.dispatch)
    , m_hidUtil(ports.processRunner, ports.console, ports.hidutilPath)
    , m_store(ports.preferences, ports.dispatch, m_hidUtil, ports.console, ports.clock)
    , m_tapManager(ports.eventServices, m_store, ports.console)
    , m_keyboardAdded(ports.eventServices.observeKeyboardAdded([this] { refreshForNewKeyboard(); }))
    , m_interrupted(ports.eventServices.observeInterruption([this] { m_tapManager.stop(); })) {
    // The store's first refresh (clearing a remapping an earlier run left) ends before anything
    // can start interception: its lines then always come first, and it can never run after the
    // start's own refresh.
    m_dispatch.waitForBackground();
}

void Engine::refreshForNewKeyboard() {
    // While interception is stopped no keyboard has the mapping, the new one included.
    if (m_tapManager.isRunning()) {
        m_store.refreshCapsLockHIDRemap();
    }
}

Engine::~Engine() {
    m_dispatch.waitForBackground();
}

} // namespace velmora::core
