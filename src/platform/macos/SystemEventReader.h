#pragma once

#include "platform/KeyEventRecord.h"

#include <CoreGraphics/CoreGraphics.h>
#include <optional>

namespace velmora::platform::mac {

// Subtype and data1 of a system-defined event through NSEvent, inside an autorelease pool.
// Call it for type 14 only: AppKit raises for the other types.
std::optional<SystemEventFields> readSystemEventFields(CGEventRef event);

} // namespace velmora::platform::mac
