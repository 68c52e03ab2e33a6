#include "engine/Engine.h"

namespace velmora::core {

Engine::Engine(const EnginePorts& ports)
    : m_dispatch(ports.dispatch)
    , m_hidUtil(ports.processRunner, ports.console, ports.hidutilPath)
    , m_store(ports.preferences, ports.dispatch, m_hidUtil, ports.console)
    , m_tapManager(ports.eventServices, m_store, ports.console) {}

Engine::~Engine() {
    m_dispatch.waitForBackground();
}

} // namespace velmora::core
