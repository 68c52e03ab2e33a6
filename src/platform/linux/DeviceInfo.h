#pragma once

#include <bitset>
#include <cstdint>
#include <linux/input.h>
#include <string>
#include <vector>

namespace velmora::devices {

// One evdev event without its time stamp, as the session reads and writes them.
struct InputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    bool operator==(const InputEvent&) const = default;
};

// The physical key whose transition an event of the model comes from: its Linux code (0: none,
// a posted event) and its evdev value.
struct KeySource {
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

// evdev's key values.
namespace keyValue {
inline constexpr std::int32_t up = 0;
inline constexpr std::int32_t down = 1;
inline constexpr std::int32_t repeat = 2;
} // namespace keyValue

struct AbsoluteAxis {
    std::uint16_t code = 0;
    input_absinfo info{};
};

// What an input device says of itself: its name, its node and the codes it can send.
struct DeviceInfo {
    std::string name;
    std::string node; // /dev/input/eventN
    input_id id{};
    std::bitset<KEY_CNT> keys;
    std::bitset<REL_CNT> relative;
    std::vector<AbsoluteAxis> absolute;
    std::bitset<MSC_CNT> misc;
    std::bitset<SW_CNT> switches;
    std::bitset<LED_CNT> leds;
    std::bitset<INPUT_PROP_CNT> properties;

    bool hasKey(int code) const { return code >= 0 && code < KEY_CNT && keys.test(code); }
};

// Mouse, joystick and touch buttons share EV_KEY with the keys of keyboards; these are the codes
// the kernel gives them.
constexpr bool isButton(int code) {
    return (code >= BTN_MISC && code < KEY_OK) || (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT) ||
           (code >= BTN_TRIGGER_HAPPY && code < KEY_CNT);
}

// What a device sends besides keys: pointer motion, buttons, wheels, touch, switches.
bool hasPointerOrOtherControls(const DeviceInfo& info);

} // namespace velmora::devices
