#pragma once

#include "model/KeyMapping.h"
#include "platform/Console.h"
#include "platform/EventServices.h"

namespace velmora::core {

// Carries out a mapping's target for one transition of its source: builds the replacement
// events, gives them the combination's flags, marks them and posts them.
class SyntheticOutput {
public:
    SyntheticOutput(platform::EventServices& services, platform::Console& console)
        : m_services(services)
        , m_console(console) {}

    // tapMode: a full press (down, then up) now, whatever isDown says.
    void performTargetAction(const model::KeyMapping& mapping, bool isDown, bool tapMode) const;
    void postKeyEvent(model::KeyCode key, bool isDown, const model::Modifiers& modifiers) const;

private:
    platform::EventServices& m_services;
    platform::Console& m_console;
};

} // namespace velmora::core
