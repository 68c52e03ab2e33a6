#pragma once

#include "model/TargetAction.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::model {

// How Velmora shows what a mapping does, the one description the row, the list's text and the
// debugger share: the keycaps it presses (modifier glyphs in the order ⌃ ⌥ ⇧ ⌘, then the key),
// or that it blocks.
struct ActionDescription {
    static constexpr std::string_view blockWord = "Block";

    bool blocks = false;
    std::vector<std::string_view> keycaps; // empty when it blocks
    std::string_view keyName;              // the key's name; empty when it blocks

    // "Block", or the keycaps in one string ("⇧⌘K", "⎋").
    std::string symbols() const;
    // The same, but a key with no modifier by its name ("Escape").
    std::string name() const;
};

ActionDescription describe(const TargetAction& action);

} // namespace velmora::model
