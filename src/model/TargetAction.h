#pragma once

#include "model/KeyCode.h"
#include "model/Modifiers.h"

#include <functional>
#include <variant>

namespace velmora::model {

// What a mapping does. The target is always a regular key; system keys are sources only.
class TargetAction {
public:
    struct Block {
        bool operator==(const Block&) const = default;
    };
    struct Key {
        KeyCode key;
        bool operator==(const Key&) const = default;
    };
    struct Combination {
        KeyCode key;
        Modifiers modifiers;
        bool operator==(const Combination&) const = default;
    };
    // Declaration order of the cases: block, key, combination.
    using Value = std::variant<Block, Key, Combination>;

    static TargetAction block() { return TargetAction(Block{}); }
    static TargetAction key(KeyCode key) { return TargetAction(Key{key}); }
    static TargetAction combination(KeyCode key, Modifiers modifiers) {
        return TargetAction(Combination{key, modifiers});
    }

    const Value& value() const { return m_value; }
    bool isBlock() const { return std::holds_alternative<Block>(m_value); }

    bool operator==(const TargetAction&) const = default;
    std::size_t hash() const;

private:
    explicit TargetAction(Value value)
        : m_value(value) {}

    Value m_value;
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::TargetAction> {
    std::size_t operator()(const velmora::model::TargetAction& action) const noexcept {
        return action.hash();
    }
};
