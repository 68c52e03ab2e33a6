#pragma once

#include "debugger/DebugEvent.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::core {

// How the debugger writes a record: the plain rules behind its rows, free of any toolkit.

// The badge text: "↓ keyDown", "↑ keyUp", "↓ flags", "◆ sys:7", "? unknown" and so on.
std::string typeLabel(const DebugEvent& event);

// Whether a flags-changed event presses its modifier key (rather than releasing it).
bool isModifierDown(std::int64_t keycode, std::uint64_t flags);

// The glyphs of the modifier bits set ("⌘⇧"), or the rest of the word in hexadecimal when no
// modifier bit is set; empty when only the non-coalesced bit (or fn) is left.
std::string flagsDescription(std::uint64_t flags);

// The badge's colour by event type.
enum class BadgeTint { blue, gray, purple, orange, secondary };
BadgeTint badgeTint(std::uint32_t eventType);

// The number at the head of a row: the key code, or the key type of a media key event.
std::optional<std::int64_t> displayedCode(const DebugEvent& event);

// The flags text of a row; none when the flags are absent, zero or describe nothing.
std::optional<std::string> displayedFlags(const DebugEvent& event);

// "HH:mm:ss.SSS" in local time on a 24-hour clock.
std::string formatTime(double timestamp);

} // namespace velmora::core
