#pragma once

#include "platform/Console.h"
#include "platform/LoginItem.h"

namespace velmora::core {

// Registers or unregisters the login item as the user asked. Returns the state the toggle
// shows afterwards: the asked one, or after a failure (reported on the console) the real one.
bool applyLaunchAtLogin(platform::LoginItem& item, platform::Console& console, bool enabled);

} // namespace velmora::core
