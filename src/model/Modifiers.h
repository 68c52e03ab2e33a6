#pragma once

#include "model/Hash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::model {

struct Modifiers {
    bool command = false;
    bool option = false;
    bool control = false;
    bool shift = false;

    bool operator==(const Modifiers&) const = default;

    bool any() const { return command || option || control || shift; }
    // Glyphs of the set modifiers in the fixed order ⌃ ⌥ ⇧ ⌘.
    std::string symbols() const;
    // The same glyphs one by one.
    std::vector<std::string_view> glyphs() const;
    // The event-flags word with exactly these modifiers set.
    std::uint64_t flags() const;
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::Modifiers> {
    std::size_t operator()(const velmora::model::Modifiers& m) const noexcept {
        return static_cast<std::size_t>(m.command) | static_cast<std::size_t>(m.option) << 1 |
               static_cast<std::size_t>(m.control) << 2 | static_cast<std::size_t>(m.shift) << 3;
    }
};
