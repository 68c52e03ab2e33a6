#include "model/Modifiers.h"

#include "model/KeyCode.h"

#include <utility>

namespace velmora::model {

std::vector<std::string_view> Modifiers::glyphs() const {
    std::vector<std::string_view> list;
    const std::pair<bool, std::string_view> all[] = {
        {control, "⌃"}, {option, "⌥"}, {shift, "⇧"}, {command, "⌘"}};
    for (const auto& [isSet, glyph] : all) {
        if (isSet) {
            list.push_back(glyph);
        }
    }
    return list;
}

std::string Modifiers::symbols() const {
    std::string text;
    for (const std::string_view glyph : glyphs()) {
        text += glyph;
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
