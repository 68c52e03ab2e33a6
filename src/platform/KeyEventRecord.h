#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora::platform {

// Event type numbers as the event services report them.
namespace eventType {
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t systemDefined = 14;
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
} // namespace eventType

// Key down, key up, flags changed and system defined: what every tap of Velmora listens to.
inline constexpr std::uint64_t keyboardEventMask =
    (1ULL << eventType::keyDown) | (1ULL << eventType::keyUp) | (1ULL << eventType::flagsChanged) |
    (1ULL << eventType::systemDefined);

// Written into the user-data field of every event Velmora posts, so its own taps recognise
// them. Any fixed nonzero value below 2^48 serves; this one spells "VELMOR".
inline constexpr std::int64_t syntheticEventMarker = 0x56454C4D4F52;

// The bits of a flags word that the hardware adds and that carry no modifier.
inline constexpr std::uint64_t nonCoalescedFlag = 0x100;

// Subtype and data1 of a system-defined event, available when the platform could convert it.
struct SystemEventFields {
    std::int16_t subtype = 0;
    std::int64_t data1 = 0;

    bool operator==(const SystemEventFields&) const = default;
};

inline constexpr std::int16_t auxiliaryButtonSubtype = 8;
inline constexpr std::int64_t systemKeyUpBit = 0x100;
inline constexpr std::int64_t systemKeyRepeatBit = 0x1;

// Bits 16-23 of data1: the key type of an auxiliary (media) button.
constexpr int systemKeyType(std::int64_t data1) {
    return static_cast<int>((data1 >> 16) & 0xFF);
}

// What the data1 of an auxiliary-button event says: which media key, and how it changed.
struct SystemKeyChange {
    int keyType = 0; // bits 16-23
    bool isDown = false;
    bool isRepeat = false;

    bool operator==(const SystemKeyChange&) const = default;
};

// The one decoder of system-defined events: none unless the subtype is an auxiliary button's.
constexpr std::optional<SystemKeyChange> decodeSystemKey(std::int16_t subtype, std::int64_t data1) {
    if (subtype != auxiliaryButtonSubtype) {
        return std::nullopt;
    }
    return SystemKeyChange{systemKeyType(data1), (data1 & systemKeyUpBit) == 0,
                           (data1 & systemKeyRepeatBit) != 0};
}

constexpr std::optional<SystemKeyChange> decodeSystemKey(const SystemEventFields& fields) {
    return decodeSystemKey(fields.subtype, fields.data1);
}

// The view of one keyboard event that every tap works on.
struct KeyEventRecord {
    std::uint32_t type = 0;
    std::int64_t keyCode = 0; // integer field 9
    std::uint64_t flags = 0;
    std::optional<SystemEventFields> system; // type 14 only, when convertible
    std::int64_t userData = 0;               // integer field 42
    bool isAutorepeat = false;               // integer field 8
    // When the event happened, on the session's MonotonicClock (for hardware events the moment
    // the device reported, not when a tap got round to it).
    std::chrono::nanoseconds timestamp{0};

    bool operator==(const KeyEventRecord&) const = default;
};

// A system-defined event's media key change; none for other events, events the platform could
// not convert, and other subtypes.
constexpr std::optional<SystemKeyChange> decodeSystemKey(const KeyEventRecord& event) {
    return event.system ? decodeSystemKey(*event.system) : std::nullopt;
}

} // namespace velmora::platform
