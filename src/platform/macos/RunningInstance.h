#pragma once

#include <string>

namespace velmora::platform::mac {

// Brings the other running application with this bundle identifier forward, with all its
// windows, before it is asked for its configuration window. On macOS 14 and later activation is
// cooperative: this process yields it to the other, which the system may still decline.
void activateRunningInstance(const std::string& bundleIdentifier);

// Asks for this application to become active (a menu-bar app is nearly always inactive): the
// cooperative request on macOS 14 and later, the forced one before.
void activateThisApplication();

} // namespace velmora::platform::mac
