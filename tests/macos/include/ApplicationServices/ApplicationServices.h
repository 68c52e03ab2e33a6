#pragma once

// The Accessibility trust check of Velmora's macOS adapters, as Apple's reference documentation
// declares it (see ../README.md). The umbrella also brings Core Foundation and Core Graphics.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

extern "C" {

extern const CFStringRef kAXTrustedCheckOptionPrompt;
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options);

} // extern "C"
