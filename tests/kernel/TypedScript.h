#pragma once

#include "InputEvent.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velmora::kerneltest {

// What a hardware keyboard sends for one of velmora-sim's script tokens: d:KEY a press, u:KEY a
// release, r:KEY an autorepeat, t:KEY a press and a release, each a report of its own. None for a
// token no keyboard can send: a key the kernel has no code for, or the simulation's noise (n:).
std::optional<std::vector<InputEvent>> typedToken(std::string_view token);

} // namespace velmora::kerneltest
