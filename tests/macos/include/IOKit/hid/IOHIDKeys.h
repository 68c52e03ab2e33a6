#pragma once

// The HID device property keys used by Velmora's macOS adapters (see ../../README.md).

#define kIOHIDDeviceUsagePageKey "DeviceUsagePage"
#define kIOHIDDeviceUsageKey "DeviceUsage"
