#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::model {

// Device-independent event flag masks driven by the modifier keys.
namespace flag {
inline constexpr std::uint64_t alphaShift = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;

// The device-dependent bits beside them, one per side of each modifier, as the platform's
// keyboard events carry them: they tell which of a pair is held.
inline constexpr std::uint64_t leftControlSide = 0x1;
inline constexpr std::uint64_t leftShiftSide = 0x2;
inline constexpr std::uint64_t rightShiftSide = 0x4;
inline constexpr std::uint64_t leftCommandSide = 0x8;
inline constexpr std::uint64_t rightCommandSide = 0x10;
inline constexpr std::uint64_t leftOptionSide = 0x20;
inline constexpr std::uint64_t rightOptionSide = 0x40;
inline constexpr std::uint64_t rightControlSide = 0x2000;
inline constexpr std::uint64_t allSides = leftControlSide | leftShiftSide | rightShiftSide |
                                          leftCommandSide | rightCommandSide | leftOptionSide |
                                          rightOptionSide | rightControlSide;
} // namespace flag

// The regular keys Velmora can match and produce. The raw value is the macOS virtual key code;
// the enumerators are declared in catalogue order, which is the order of allKeyCodes().
enum class KeyCode : int {
#define VELMORA_KEY(name, virtualCode, ...) name = virtualCode,
#include "model/KeyCodes.def"
};

namespace detail {
// Every key in catalogue order, behind allKeyCodes(); here so that the count is a constant.
inline constexpr KeyCode keyCatalogue[] = {
#define VELMORA_KEY(name, ...) KeyCode::name,
#include "model/KeyCodes.def"
};
} // namespace detail

inline constexpr std::size_t keyCodeCount = std::size(detail::keyCatalogue);

constexpr int rawValue(KeyCode key) {
    return static_cast<int>(key);
}

std::optional<KeyCode> keyCodeFromRaw(long long raw);
std::span<const KeyCode> allKeyCodes();

std::string_view displayName(KeyCode key);
// The keycap glyph; the display name where the key has no glyph of its own.
std::string_view symbol(KeyCode key);
std::optional<std::uint64_t> modifierFlag(KeyCode key);
// The side's own bit of a Shift, Control, Option or Command key; none for any other key.
std::optional<std::uint64_t> sideFlag(KeyCode key);
// The enumerator's name as written in scripts and diagnostics ("capsLock", "delete").
std::string_view caseName(KeyCode key);
std::optional<KeyCode> keyCodeFromCaseName(std::string_view name);

} // namespace velmora::model
