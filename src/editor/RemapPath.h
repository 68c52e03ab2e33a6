#pragma once

#include "model/SourceKey.h"

#include <string_view>

namespace velmora::core {

// How a mapping is carried out: Caps Lock goes through the HID layer (directly, or to F18 that
// the tap then turns into the action); every other key through the event tap alone.
enum class RemapPath { hid, hidAndTap, tap };

// The store keeps one Caps Lock flag, so every Caps Lock mapping reports the same path.
RemapPath remapPath(const model::SourceKey& source, bool isCapsLockDirectHID);

std::string_view badgeText(RemapPath path);
std::string_view badgeTooltip(RemapPath path);

} // namespace velmora::core
