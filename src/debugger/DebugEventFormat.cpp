#include "debugger/DebugEventFormat.h"

#include "model/KeyCode.h"
#include "platform/KeyEventRecord.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace velmora::core {

namespace eventType = platform::eventType;
namespace flag = model::flag;

namespace {

struct FlagGlyph {
    std::uint64_t mask;
    std::string_view glyph;
};

constexpr std::array<FlagGlyph, 6> flagGlyphs{{
    {flag::command, "⌘"},
    {flag::option, "⌥"},
    {flag::control, "⌃"},
    {flag::shift, "⇧"},
    {flag::alphaShift, "⇪"},
    {flag::function, "fn"},
}};

std::string flagsTypeLabel(const DebugEvent& event) {
    if (!event.keycode || !event.flags) {
        return "⇅ flags";
    }
    return isModifierDown(*event.keycode, *event.flags) ? "↓ flags" : "↑ flags";
}

std::string systemTypeLabel(const DebugEvent& event) {
    if (!event.subtype) {
        return "◆ system";
    }
    if (const auto change =
            event.data1 ? platform::decodeSystemKey(*event.subtype, *event.data1) : std::nullopt) {
        return change->isDown ? "↓ system" : "↑ system";
    }
    return "◆ sys:" + std::to_string(*event.subtype);
}

} // namespace

std::string typeLabel(const DebugEvent& event) {
    switch (event.eventType) {
    case eventType::keyDown:
        return "↓ keyDown";
    case eventType::keyUp:
        return "↑ keyUp";
    case eventType::flagsChanged:
        return flagsTypeLabel(event);
    case eventType::systemDefined:
        return systemTypeLabel(event);
    default:
        return "? unknown";
    }
}

bool isModifierDown(std::int64_t keycode, std::uint64_t flags) {
    std::uint64_t mask = 0;
    switch (keycode) {
    case 54:
    case 55:
        mask = flag::command;
        break;
    case 56:
    case 60:
        mask = flag::shift;
        break;
    case 57:
        mask = flag::alphaShift;
        break;
    case 58:
    case 61:
        mask = flag::option;
        break;
    case 59:
    case 62:
        mask = flag::control;
        break;
    case 63:
        mask = flag::function;
        break;
    default:
        return false;
    }
    return (flags & mask) != 0;
}

std::string flagsDescription(std::uint64_t flags) {
    std::string glyphs;
    for (const FlagGlyph& entry : flagGlyphs) {
        if ((flags & entry.mask) != 0) {
            glyphs += entry.glyph;
        }
    }
    if (!glyphs.empty()) {
        return glyphs;
    }
    const std::uint64_t rest = flags & ~(platform::nonCoalescedFlag | flag::function);
    if (rest == 0) {
        return {};
    }
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(rest));
    return text;
}

BadgeTint badgeTint(std::uint32_t type) {
    switch (type) {
    case eventType::keyDown:
        return BadgeTint::blue;
    case eventType::keyUp:
        return BadgeTint::gray;
    case eventType::flagsChanged:
        return BadgeTint::purple;
    case eventType::systemDefined:
        return BadgeTint::orange;
    default:
        return BadgeTint::secondary;
    }
}

std::optional<std::int64_t> displayedCode(const DebugEvent& event) {
    if (event.keycode) {
        return event.keycode;
    }
    if (event.subtype && event.data1) {
        if (const auto change = platform::decodeSystemKey(*event.subtype, *event.data1)) {
            return change->keyType;
        }
    }
    return std::nullopt;
}

std::optional<std::string> displayedFlags(const DebugEvent& event) {
    if (!event.flags || *event.flags == 0) {
        return std::nullopt;
    }
    std::string text = flagsDescription(*event.flags);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::string formatTime(double timestamp) {
    // To the nearest millisecond, so that 0.123 s does not print as .122 after rounding errors.
    const long long totalMillis = std::llround(timestamp * 1000.0);
    const long long millis = ((totalMillis % 1000) + 1000) % 1000;
    const auto whole = static_cast<std::time_t>((totalMillis - millis) / 1000);
    std::tm local{};
    if (::localtime_r(&whole, &local) == nullptr) {
        return "--:--:--.---";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03lld", local.tm_hour, local.tm_min,
                  local.tm_sec, millis);
    return text;
}

} // namespace velmora::core
