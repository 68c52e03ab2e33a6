#include "platform/linux/DeviceSelection.h"

#include <algorithm>
#include <array>
#include <linux/uinput.h>

namespace velmora::devices {
namespace {

constexpr std::string_view passThroughPrefix = "Velmora pass-through of ";

// A to Z in the kernel's order (the rows of a PC keyboard), and Enter.
constexpr std::array keyboardKeys = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y,    KEY_U,
                                     KEY_I, KEY_O, KEY_P, KEY_A, KEY_S, KEY_D,    KEY_F,
                                     KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z,    KEY_X,
                                     KEY_C, KEY_V, KEY_B, KEY_N, KEY_M, KEY_ENTER};

bool hasKeyIn(const DeviceInfo& info, int first, int last) {
    for (int code = first; code <= last; ++code) {
        if (info.hasKey(code)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string passThroughName(std::string_view deviceName) {
    // uinput keeps names below 80 bytes; a cut never splits a UTF-8 sequence.
    std::string name = std::string(passThroughPrefix) + std::string(deviceName);
    std::size_t length = std::min<std::size_t>(name.size(), UINPUT_MAX_NAME_SIZE - 1);
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    name.resize(length);
    return name;
}

bool isGamePadOrJoystick(const DeviceInfo& info) {
    // The stick, throttle, rudder, wheel, pedal and hat axes (ABS_X and ABS_Y alone are a
    // touchpad's or a tablet's too).
    const bool joystickAxes =
        std::any_of(info.absolute.begin(), info.absolute.end(), [](const AbsoluteAxis& axis) {
            return axis.code >= ABS_RX && axis.code < ABS_PRESSURE;
        });
    if (joystickAxes) {
        return true;
    }
    if (info.hasKey(BTN_JOYSTICK - 1)) {
        return false; // a mouse with more buttons than its range holds
    }
    return hasKeyIn(info, BTN_JOYSTICK, BTN_DIGI - 1) ||
           hasKeyIn(info, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40) ||
           hasKeyIn(info, BTN_DPAD_UP, BTN_DPAD_RIGHT);
}

DeviceRole deviceRole(const DeviceInfo& info, std::span<const int> mediaKeyCodes,
                      std::span<const std::string> ownNodes) {
    if (std::find(ownNodes.begin(), ownNodes.end(), info.node) != ownNodes.end() ||
        isGamePadOrJoystick(info)) {
        return DeviceRole::ignored;
    }
    if (std::all_of(keyboardKeys.begin(), keyboardKeys.end(),
                    [&](int code) { return info.hasKey(code); })) {
        return DeviceRole::keyboard;
    }
    if (std::any_of(mediaKeyCodes.begin(), mediaKeyCodes.end(),
                    [&](int code) { return info.hasKey(code); })) {
        return DeviceRole::mediaKeys;
    }
    return DeviceRole::ignored;
}

} // namespace velmora::devices
