#pragma once

#include "platform/macos/ScopedCF.h"

#include <CoreFoundation/CoreFoundation.h>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform::mac {

// UTF-8 text to and from Core Foundation strings.
ScopedCF<CFStringRef> makeString(std::string_view text);
// The text of `value` when it is a string; none for NULL or a value of another type.
std::optional<std::string> utf8(CFTypeRef value);

} // namespace velmora::platform::mac
