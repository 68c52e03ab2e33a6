#pragma once

#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <optional>

namespace velmora::model {

// Linux input codes: the KEY_* values of linux/input-event-codes.h, which evdev reports and
// uinput takes (an X11 key code is the same number + 8).

// Of the vocabulary; none for a key the kernel has no code for.
std::optional<int> linuxInputCode(KeyCode key);
std::optional<KeyCode> keyCodeFromLinuxInput(int linuxCode);
std::optional<int> linuxInputCode(SystemKeyID key);
std::optional<SystemKeyID> systemKeyFromLinuxInput(int linuxCode);

// Over the regular keys and the few physical keys outside the vocabulary that have a virtual key
// code all the same (the ISO section key, Help): a device session passes those through under
// their own code although no mapping can name them. System keys have no virtual key code.
std::optional<int> virtualKeyCodeFromLinuxInput(int linuxCode);
std::optional<int> linuxInputFromVirtualKeyCode(int virtualCode);

} // namespace velmora::model
