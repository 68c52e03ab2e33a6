#include "platform/macos/MacAccessibility.h"

#include "platform/macos/ScopedCF.h"

#include <ApplicationServices/ApplicationServices.h>

namespace velmora::platform::mac {

bool MacAccessibility::isProcessTrusted(bool prompt) {
    const void* keys[] = {kAXTrustedCheckOptionPrompt};
    const void* values[] = {prompt ? kCFBooleanTrue : kCFBooleanFalse};
    const ScopedCF<CFDictionaryRef> options(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                               &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
    return AXIsProcessTrustedWithOptions(options.get());
}

} // namespace velmora::platform::mac
