#include "platform/macos/HidKeyboardWatch.h"

#include "platform/macos/CFText.h"

#include <IOKit/hid/IOHIDKeys.h>
#include <vector>

namespace velmora::platform::mac {
namespace {

// The HID usage tables' Generic Desktop page and its Keyboard usage.
constexpr std::int32_t genericDesktopPage = 0x01;
constexpr std::int32_t keyboardUsage = 0x06;

ScopedCF<CFDictionaryRef> keyboardMatching() {
    const ScopedCF<CFStringRef> pageKey = makeString(kIOHIDDeviceUsagePageKey);
    const ScopedCF<CFStringRef> usageKey = makeString(kIOHIDDeviceUsageKey);
    const ScopedCF<CFNumberRef> page(
        CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &genericDesktopPage));
    const ScopedCF<CFNumberRef> usage(
        CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &keyboardUsage));
    const void* keys[] = {pageKey.get(), usageKey.get()};
    const void* values[] = {page.get(), usage.get()};
    return ScopedCF<CFDictionaryRef>(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
                                                        &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
}

} // namespace

HidKeyboardWatch::HidKeyboardWatch(std::function<void()> onKeyboardAdded)
    : m_onKeyboardAdded(std::move(onKeyboardAdded))
    , m_manager(IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDManagerOptionNone)) {
    if (!m_manager) {
        return;
    }
    const ScopedCF<CFDictionaryRef> matching = keyboardMatching();
    IOHIDManagerSetDeviceMatching(m_manager.get(), matching.get());
    rememberPresentDevices();
    IOHIDManagerRegisterDeviceMatchingCallback(m_manager.get(), &HidKeyboardWatch::deviceMatched,
                                               this);
    IOHIDManagerRegisterDeviceRemovalCallback(m_manager.get(), &HidKeyboardWatch::deviceRemoved,
                                              this);
    IOHIDManagerScheduleWithRunLoop(m_manager.get(), CFRunLoopGetMain(), kCFRunLoopCommonModes);
}

HidKeyboardWatch::~HidKeyboardWatch() {
    if (m_manager) {
        IOHIDManagerUnscheduleFromRunLoop(m_manager.get(), CFRunLoopGetMain(),
                                          kCFRunLoopCommonModes);
    }
}

void HidKeyboardWatch::rememberPresentDevices() {
    const ScopedCF<CFSetRef> devices(IOHIDManagerCopyDevices(m_manager.get()));
    if (!devices) {
        return;
    }
    std::vector<const void*> values(static_cast<std::size_t>(CFSetGetCount(devices.get())));
    CFSetGetValues(devices.get(), values.data());
    for (const void* device : values) {
        m_present.insert(static_cast<IOHIDDeviceRef>(const_cast<void*>(device)));
    }
}

void HidKeyboardWatch::deviceMatched(void* context, IOReturn /*result*/, void* /*sender*/,
                                     IOHIDDeviceRef device) {
    auto& watch = *static_cast<HidKeyboardWatch*>(context);
    if (watch.m_present.erase(device) > 0) {
        return;
    }
    watch.m_onKeyboardAdded();
}

void HidKeyboardWatch::deviceRemoved(void* context, IOReturn /*result*/, void* /*sender*/,
                                     IOHIDDeviceRef device) {
    // A device object may be reused for the next keyboard: it is news again.
    static_cast<HidKeyboardWatch*>(context)->m_present.erase(device);
}

} // namespace velmora::platform::mac
