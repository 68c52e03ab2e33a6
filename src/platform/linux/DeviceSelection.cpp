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

bool isOwnDeviceName(std::string_view name) {
    return name == virtualKeyboardName || name.starts_with(passThroughPrefix);
}

DeviceRole deviceRole(const DeviceInfo& info, std::span<const int> mediaKeyCodes,
                      std::string_view ownNode) {
    if (isOwnDeviceName(info.name) || (!ownNode.empty() && info.node == ownNode)) {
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
