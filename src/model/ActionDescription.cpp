#include "model/ActionDescription.h"

#include "model/Overloaded.h"

namespace velmora::model {

std::string ActionDescription::symbols() const {
    if (blocks) {
        return std::string(blockWord);
    }
    std::string text;
    for (const std::string_view keycap : keycaps) {
        text += keycap;
    }
    return text;
}

std::string ActionDescription::name() const {
    return !blocks && keycaps.size() == 1 ? std::string(keyName) : symbols();
}

ActionDescription describe(const TargetAction& action) {
    const auto pressing = [](KeyCode key, const Modifiers& modifiers) {
        ActionDescription description;
        description.keycaps = modifiers.glyphs();
        description.keycaps.push_back(symbol(key));
        description.keyName = displayName(key);
        return description;
    };
    return std::visit(
        Overloaded{
            [](const TargetAction::Block&) { return ActionDescription{.blocks = true}; },
            [&](const TargetAction::Key& key) { return pressing(key.key, {}); },
            [&](const TargetAction::Combination& combination) {
                return pressing(combination.key, combination.modifiers);
            },
        },
        action.value());
}

} // namespace velmora::model
