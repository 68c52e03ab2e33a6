#pragma once

#include "model/KeyCode.h"

#include <cstdint>
#include <optional>

namespace velmora::model {

// HID values of the Keyboard/Keypad usage page: page 7 in the upper 32 bits, usage id below.
inline constexpr std::uint64_t hidKeyboardPage = 0x700000000ULL;
inline constexpr std::uint64_t hidCapsLock = hidKeyboardPage | 0x39;
inline constexpr std::uint64_t hidF18 = hidKeyboardPage | 0x6D;

// The key's 64-bit HID value; none for the six keys without a usage (globe, launchpad,
// dictation, doNotDisturb, missionControl, function).
std::optional<std::uint64_t> hidUsageValue(KeyCode key);
std::optional<KeyCode> keyCodeForHidUsage(std::uint64_t value);

} // namespace velmora::model
