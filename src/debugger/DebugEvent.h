#pragma once

#include "model/Uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::core {

// One keyboard event as the debugger saw it: its raw fields, the key it stands for and the
// mapping that would act on that key. A snapshot: nothing in it changes after it is made.
struct DebugEvent {
    model::Uuid id;
    double timestamp = 0; // seconds since 1 January 1970, UTC
    std::uint32_t eventType = 0;
    std::string eventTypeName;
    // System-defined events only, when the platform could convert the event.
    std::optional<std::int64_t> subtype;
    std::optional<std::int64_t> data1;
    std::optional<std::string> data1Hex;
    // Every other type: the virtual key code (after the F18 substitution) and the flags word.
    std::optional<std::int64_t> keycode;
    std::optional<std::uint64_t> flags;
    std::optional<std::string> decodedInfo;      // "→ " and the key's display name
    std::optional<std::string> interceptionInfo; // the mapping that acts on the key
    bool isInterceptionActive = false;

    bool operator==(const DebugEvent&) const = default;
};

// System-defined subtypes that the noise filter drops: spurious events that the system sends
// alongside ordinary typing and that say nothing about the keys.
inline constexpr std::array<std::int64_t, 4> noiseSubtypes{7, 18, 19, 211};

bool isNoiseSubtype(std::int64_t subtype);

// "keyDown", "keyUp", "flagsChanged", "systemDefined" or "unknown".
std::string_view eventTypeName(std::uint32_t type);

// "0x" and the word in lower-case hexadecimal without leading zeros; a negative word keeps
// its sign after the prefix ("0x-1").
std::string hexWord(std::int64_t word);

} // namespace velmora::core
