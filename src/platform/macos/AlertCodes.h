#pragma once

#include "platform/Alerts.h"

#include <cstddef>

namespace velmora::platform::mac {

// The alert style as AppKit numbers it: warning 0, informational 1, critical 2.
long alertStyleValue(Alert::Style style);

// The index of the button an alert's modal answer names: the first button answers 1000, the
// next ones count up from there. Any other answer (the alert was stopped) counts as the last
// button, the one that leaves things as they are.
std::size_t buttonIndex(long response, std::size_t buttonCount);

} // namespace velmora::platform::mac
