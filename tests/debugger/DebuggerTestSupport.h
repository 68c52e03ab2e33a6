#pragma once

#include "FakeClock.h"
#include "debugger/DebugEvent.h"
#include "platform/KeyEventRecord.h"

#include <ostream>
#include <string>
#include <type_traits>

namespace velmora::test {

inline platform::KeyEventRecord keyEvent(std::uint32_t type, std::int64_t code,
                                         std::uint64_t flags = platform::nonCoalescedFlag) {
    platform::KeyEventRecord event;
    event.type = type;
    event.keyCode = code;
    event.flags = flags;
    return event;
}

inline platform::KeyEventRecord systemEvent(std::int16_t subtype, std::int64_t data1) {
    platform::KeyEventRecord event;
    event.type = platform::eventType::systemDefined;
    event.system = platform::SystemEventFields{subtype, data1};
    return event;
}

// data1 of a media key event: the key type in bits 16-23, the up bit 0x100.
constexpr std::int64_t mediaData1(int keyType, bool up) {
    return static_cast<std::int64_t>(keyType) << 16 | (up ? 0x0B00 : 0x0A00);
}

} // namespace velmora::test

namespace velmora::core {

inline void PrintTo(const DebugEvent& e, std::ostream* out) {
    const auto text = [](const auto& value) {
        if constexpr (requires { value.has_value(); }) {
            if (!value) {
                return std::string("none");
            }
            if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
                return "\"" + *value + "\"";
            } else {
                return std::to_string(*value);
            }
        }
    };
    *out << "{type " << e.eventType << " " << e.eventTypeName << ", subtype " << text(e.subtype)
         << ", data1 " << text(e.data1) << ", data1Hex " << text(e.data1Hex) << ", keycode "
         << text(e.keycode) << ", flags " << text(e.flags) << ", decoded " << text(e.decodedInfo)
         << ", interception " << text(e.interceptionInfo) << ", active " << e.isInterceptionActive
         << "}";
}

} // namespace velmora::core
