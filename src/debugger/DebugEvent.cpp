#include "debugger/DebugEvent.h"

#include "platform/KeyEventRecord.h"

#include <algorithm>
#include <cstdio>

namespace velmora::core {

bool isNoiseSubtype(std::int64_t subtype) {
    return std::find(noiseSubtypes.begin(), noiseSubtypes.end(), subtype) != noiseSubtypes.end();
}

std::string_view eventTypeName(std::uint32_t type) {
    switch (type) {
    case platform::eventType::keyDown:
        return "keyDown";
    case platform::eventType::keyUp:
        return "keyUp";
    case platform::eventType::flagsChanged:
        return "flagsChanged";
    case platform::eventType::systemDefined:
        return "systemDefined";
    default:
        return "unknown";
    }
}

std::string hexWord(std::int64_t word) {
    // Negating in unsigned arithmetic keeps the most negative word representable.
    const bool negative = word < 0;
    const auto magnitude =
        negative ? 0 - static_cast<std::uint64_t>(word) : static_cast<std::uint64_t>(word);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(magnitude));
    return std::string(negative ? "0x-" : "0x") + digits;
}

} // namespace velmora::core
