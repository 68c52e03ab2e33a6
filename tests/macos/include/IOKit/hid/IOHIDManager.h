#pragma once

// The HID manager calls of Velmora's macOS adapters, as Apple's reference documentation declares
// them (see ../../README.md).

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOReturn.h>
#include <cstdint>

extern "C" {

typedef std::uint32_t IOOptionBits;
typedef struct IOHIDManagerOpaque* IOHIDManagerRef;
typedef struct IOHIDDeviceOpaque* IOHIDDeviceRef;

enum : IOOptionBits {
    kIOHIDOptionsTypeNone = 0x00,
};

// The options of IOHIDManagerCreate (IOHIDManagerOptions, declared in IOHIDKeys.h).
typedef std::uint32_t IOHIDManagerOptions;
enum : IOHIDManagerOptions {
    kIOHIDManagerOptionNone = 0x0,
    kIOHIDManagerOptionUsePersistentProperties = 0x1,
    kIOHIDManagerOptionDoNotLoadProperties = 0x2,
    kIOHIDManagerOptionDoNotSaveProperties = 0x4,
};

typedef void (*IOHIDDeviceCallback)(void* context, IOReturn result, void* sender,
                                    IOHIDDeviceRef device);

IOHIDManagerRef IOHIDManagerCreate(CFAllocatorRef allocator, IOOptionBits options);
void IOHIDManagerSetDeviceMatching(IOHIDManagerRef manager, CFDictionaryRef matching);
void IOHIDManagerRegisterDeviceMatchingCallback(IOHIDManagerRef manager,
                                                IOHIDDeviceCallback callback, void* context);
void IOHIDManagerRegisterDeviceRemovalCallback(IOHIDManagerRef manager,
                                               IOHIDDeviceCallback callback, void* context);
void IOHIDManagerScheduleWithRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop,
                                     CFStringRef runLoopMode);
void IOHIDManagerUnscheduleFromRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop,
                                       CFStringRef runLoopMode);
IOReturn IOHIDManagerOpen(IOHIDManagerRef manager, IOOptionBits options);
IOReturn IOHIDManagerClose(IOHIDManagerRef manager, IOOptionBits options);
CFSetRef IOHIDManagerCopyDevices(IOHIDManagerRef manager);

} // extern "C"
