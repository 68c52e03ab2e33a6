#pragma once

#include "platform/KeyEventRecord.h"

#include <CoreGraphics/CoreGraphics.h>
#include <cstdint>
#include <optional>

namespace velmora::platform::mac {

// Subtype and data1 of a system-defined event, read through AppKit; none when AppKit cannot
// convert the event. Injected so the event services stay free of Objective-C.
using SystemEventReader = std::optional<SystemEventFields> (*)(CGEventRef event);

// The record of one event as a tap receives it. The disabled notices carry only their type;
// subtype and data1 are read for system-defined events only, as AppKit raises for the others.
KeyEventRecord readEvent(std::uint32_t type, CGEventRef event, SystemEventReader readSystem);

// Gives `event` what the record changed since the event was read: the flags (all of them
// replaced) and the user data. What the record left alone is not touched, so an event whose
// flags nobody set keeps the ones the platform created it with.
void applyRecord(CGEventRef event, const KeyEventRecord& record);

} // namespace velmora::platform::mac
