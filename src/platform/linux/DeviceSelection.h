#pragma once

#include "platform/linux/DeviceInfo.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora::devices {

// The names Velmora gives its own devices: the virtual keyboard, and the pass-through of a grabbed
// device's pointer and other controls. Only a name: anyone can make a device called so, and the
// session knows its own devices by the nodes it made.
inline constexpr std::string_view virtualKeyboardName = "Velmora";
std::string passThroughName(std::string_view deviceName);

enum class DeviceRole {
    ignored,
    keyboard,  // has the keys of a keyboard: A to Z and Enter
    mediaKeys, // sends media keys the vocabulary knows (often a "consumer control" device)
};

// A game pad, a joystick, a wheel or pedals, by the buttons and axes udev takes them by (a mouse
// whose many buttons run into the joystick range excepted): never the session's, whatever keys it
// also has.
bool isGamePadOrJoystick(const DeviceInfo& info);

// Which devices the session takes. `mediaKeyCodes` are the Linux codes of the vocabulary's
// media keys; `ownNodes` are the nodes of the devices the session made itself, never taken.
DeviceRole deviceRole(const DeviceInfo& info, std::span<const int> mediaKeyCodes,
                      std::span<const std::string> ownNodes);

} // namespace velmora::devices
