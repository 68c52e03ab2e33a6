#include "platform/macos/SystemEventReader.h"

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {

std::optional<SystemEventFields> readSystemEventFields(CGEventRef event) {
    @autoreleasepool {
        NSEvent* converted = [NSEvent eventWithCGEvent:event];
        if (converted == nil) {
            return std::nullopt;
        }
        return SystemEventFields{static_cast<std::int16_t>(converted.subtype),
                                 static_cast<std::int64_t>(converted.data1)};
    }
}

} // namespace velmora::platform::mac
