#pragma once

#include "engine/Engine.h"
#include "platform/Adapters.h"
#include "platform/InstanceChannel.h"
#include "shell/AppDelegate.h"
#include "update/UpdateChecker.h"

namespace velmora::ui {

// The composition root: builds the process-wide owners and the shell on the platform's ports,
// in the order they depend on each other, and tears them down in reverse.
class Composition {
public:
    Composition(const platform::Ports& ports, platform::InstanceChannel& channel);
    ~Composition();

    void launch();

private:
    QWidget* makeConfigurationContent();
    QWidget* makeDebugContent();

    platform::Ports m_ports;
    core::Engine m_engine;
    core::UpdateChecker m_updateChecker;
    AppDelegate m_delegate;
};

} // namespace velmora::ui
