// The fake's HID manager.
#include "FakeObject.h"

namespace velmora::fakemac {
namespace {

// Records what an adapter does with a HID manager and lets a test play the hardware.
// IOHIDManagerCreate adds an entry to the world and stores its position in the object, and the
// later calls find the entry again through managerOf. Registered callbacks are only stored;
// matchDevice and removeDevice call them directly, so registration has to come first.
// IOHIDManagerCopyDevices answers from the devices the test placed in the world, whatever matching
// was set.
HidManager* managerOf(IOHIDManagerRef ref, const char* caller) {
    const Object* found = objectOf(ref, Object::Kind::hidManager, caller);
    // The object keeps an index because hidManagers may move its elements as it grows. For the
    // same reason this pointer holds only until another manager is created.
    return found ? &world().hidManagers.at(found->index) : nullptr;
}

} // namespace

// The device keeps its first reference to the end, and endWorld leaves this kind out of the leak
// count.
IOHIDDeviceRef makeDevice() {
    return ref<IOHIDDeviceRef>(make(Object::Kind::hidDevice));
}

void matchDevice(const HidManager& manager, IOHIDDeviceRef device) {
    manager.matched(manager.matchedContext, kIOReturnSuccess, manager.manager, device);
}

void removeDevice(const HidManager& manager, IOHIDDeviceRef device) {
    manager.removed(manager.removedContext, kIOReturnSuccess, manager.manager, device);
}

} // namespace velmora::fakemac

using namespace velmora::fakemac;
using Kind = Object::Kind;

extern "C" {

IOHIDManagerRef IOHIDManagerCreate(CFAllocatorRef, IOOptionBits options) {
    // Checked before anything is made, so a failed creation leaves neither an object nor an entry
    // behind.
    if (world().hidManagerFails) {
        return nullptr;
    }
    Object* made = make(Kind::hidManager);
    // The size before the push is the position the new entry will get: 0 for the first manager.
    made->index = world().hidManagers.size();
    world().hidManagers.push_back({ref<IOHIDManagerRef>(made), options});
    return ref<IOHIDManagerRef>(made);
}

void IOHIDManagerSetDeviceMatching(IOHIDManagerRef manager, CFDictionaryRef matching) {
    HidManager* found = managerOf(manager, "IOHIDManagerSetDeviceMatching");
    const Object* dictionary =
        objectOf(matching, Kind::dictionary, "IOHIDManagerSetDeviceMatching");
    if (found == nullptr || dictionary == nullptr) {
        return;
    }
    for (const auto& [key, value] : dictionary->entries) {
        // Other pairs are passed over without a misuse. A number stored as a real loses its
        // fraction on the way in.
        if (key->kind == Kind::string && value->kind == Kind::number) {
            found->matching[key->text] =
                value->isInteger ? value->integer : static_cast<std::int64_t>(value->real);
        }
    }
}

void IOHIDManagerRegisterDeviceMatchingCallback(IOHIDManagerRef manager,
                                                IOHIDDeviceCallback callback, void* context) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerRegisterDeviceMatchingCallback")) {
        found->matched = callback;
        found->matchedContext = context;
    }
}

void IOHIDManagerRegisterDeviceRemovalCallback(IOHIDManagerRef manager,
                                               IOHIDDeviceCallback callback, void* context) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerRegisterDeviceRemovalCallback")) {
        found->removed = callback;
        found->removedContext = context;
    }
}

void IOHIDManagerScheduleWithRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop,
                                     CFStringRef runLoopMode) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerScheduleWithRunLoop")) {
        // A manager has no run loop source to show, hence the null. Scheduling and unscheduling
        // share one list, so a test can check their order.
        found->scheduling.push_back({RunLoopCall::Kind::add, runLoop == CFRunLoopGetMain(), nullptr,
                                     text(runLoopMode).value_or("")});
    }
}

void IOHIDManagerUnscheduleFromRunLoop(IOHIDManagerRef manager, CFRunLoopRef runLoop,
                                       CFStringRef runLoopMode) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerUnscheduleFromRunLoop")) {
        found->scheduling.push_back({RunLoopCall::Kind::remove, runLoop == CFRunLoopGetMain(),
                                     nullptr, text(runLoopMode).value_or("")});
    }
}

IOReturn IOHIDManagerOpen(IOHIDManagerRef manager, IOOptionBits) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerOpen")) {
        found->opened = true;
    }
    return kIOReturnSuccess;
}

IOReturn IOHIDManagerClose(IOHIDManagerRef manager, IOOptionBits) {
    if (HidManager* found = managerOf(manager, "IOHIDManagerClose")) {
        found->opened = false;
    }
    return kIOReturnSuccess;
}

CFSetRef IOHIDManagerCopyDevices(IOHIDManagerRef manager) {
    // Called only for its check of the reference, which records a misuse; the answer does not
    // depend on it.
    managerOf(manager, "IOHIDManagerCopyDevices");
    if (world().presentDevices.empty()) {
        return nullptr; // as the platform answers when nothing matches
    }
    Object* set = make(Kind::set);
    for (IOHIDDeviceRef device : world().presentDevices) {
        Object* member = object(device, "IOHIDManagerCopyDevices");
        // The set holds its own reference on each device and returns it when released: a device
        // goes from 1 to 2 and back to 1. The set itself belongs to the caller.
        retain(member);
        set->members.push_back(member);
    }
    return ref<CFSetRef>(set);
}

} // extern "C"
