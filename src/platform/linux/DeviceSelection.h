#pragma once

#include "platform/linux/DeviceInfo.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora::devices {

// The names of Velmora's own devices: the virtual keyboard, and the pass-through of a grabbed
// device's pointer and other controls.
inline constexpr std::string_view virtualKeyboardName = "Velmora";
std::string passThroughName(std::string_view deviceName);
bool isOwnDeviceName(std::string_view name);

enum class DeviceRole {
    ignored,
    keyboard,  // has the keys of a keyboard: A to Z and Enter
    mediaKeys, // sends media keys the vocabulary knows (often a "consumer control" device)
};

// Which devices the session takes. `mediaKeyCodes` are the Linux codes of the vocabulary's
// media keys; `ownNode` is the virtual keyboard's node, never taken whatever its name.
DeviceRole deviceRole(const DeviceInfo& info, std::span<const int> mediaKeyCodes,
                      std::string_view ownNode);

} // namespace velmora::devices
