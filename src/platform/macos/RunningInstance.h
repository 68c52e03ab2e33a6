#pragma once

#include <string>

namespace velmora::platform::mac {

// Brings the other running application with this bundle identifier forward, with all its
// windows, before it is asked for its configuration window.
void activateRunningInstance(const std::string& bundleIdentifier);

} // namespace velmora::platform::mac
