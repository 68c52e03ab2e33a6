#include "model/Modifiers.h"

#include "model/KeyCode.h"

namespace velmora::model {

std::string Modifiers::symbols() const {
    std::string text;
    if (control) {
        text += "⌃";
    }
    if (option) {
        text += "⌥";
    }
    if (shift) {
        text += "⇧";
    }
    if (command) {
        text += "⌘";
    }
    return text;
}

std::uint64_t Modifiers::flags() const {
    std::uint64_t mask = 0;
    if (command) {
        mask |= flag::command;
    }
    if (option) {
        mask |= flag::option;
    }
    if (control) {
        mask |= flag::control;
    }
    if (shift) {
        mask |= flag::shift;
    }
    return mask;
}

} // namespace velmora::model
