#include "interception/SyntheticOutput.h"

#include "model/Overloaded.h"

#include <string>
#include <variant>

namespace velmora::core {

using model::KeyCode;
using model::Modifiers;
using model::TargetAction;

void SyntheticOutput::performTargetAction(const model::KeyMapping& mapping, bool isDown,
                                          bool tapMode) const {
    const auto press = [&](KeyCode key, const Modifiers& modifiers) {
        if (tapMode) {
            postKeyEvent(key, true, modifiers);
            postKeyEvent(key, false, modifiers);
        } else {
            postKeyEvent(key, isDown, modifiers);
        }
    };
    std::visit(model::Overloaded{
                   [](const TargetAction::Block&) {}, // nothing reaches applications
                   // No modifiers: the event keeps the flags the platform created it with.
                   [&](const TargetAction::Key& key) { press(key.key, Modifiers{}); },
                   [&](const TargetAction::Combination& combination) {
                       press(combination.key, combination.modifiers);
                   },
               },
               mapping.targetAction.value());
}

void SyntheticOutput::postKeyEvent(KeyCode key, bool isDown, const Modifiers& modifiers) const {
    auto event =
        m_services.createKeyboardEvent(static_cast<std::uint16_t>(model::rawValue(key)), isDown);
    if (!event) {
        m_console.line("Failed to create keyboard event for keycode " +
                       std::to_string(model::rawValue(key)));
        return;
    }
    if (modifiers.any()) {
        event->flags = modifiers.flags(); // replaces every flag, the user's held keys included
    }
    event->userData = platform::syntheticEventMarker;
    m_services.post(*event);
}

} // namespace velmora::core
