#include "platform/macos/NativeAlerts.h"

#include "platform/macos/AlertCodes.h"
#include "platform/macos/RunningInstance.h"

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {
namespace {

// Text that is not UTF-8 shows as nothing rather than ending the alert.
NSString* text(const std::string& utf8) {
    NSString* converted = [NSString stringWithUTF8String:utf8.c_str()];
    return converted != nil ? converted : @"";
}

} // namespace

std::size_t NativeAlerts::runModal(const Alert& alert) {
    @autoreleasepool {
        NSAlert* box = [[NSAlert alloc] init];
        box.messageText = text(alert.messageText);
        box.informativeText = text(alert.informativeText);
        box.alertStyle = static_cast<NSAlertStyle>(alertStyleValue(alert.style));
        for (const std::string& title : alert.buttons) {
            [box addButtonWithTitle:text(title)];
        }
        activateThisApplication();
        return buttonIndex(static_cast<long>([box runModal]), alert.buttons.size());
    }
}

} // namespace velmora::platform::mac
