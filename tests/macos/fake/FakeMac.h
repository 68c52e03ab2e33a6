#pragma once

// A recording fake of the platform functions declared under tests/macos/include: it keeps what
// the adapters passed, answers as a test steers it, and counts the Core Foundation objects, so
// a missing or extra CFRelease shows.

#include <ApplicationServices/ApplicationServices.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <CoreServices/CoreServices.h>
#include <IOKit/hid/IOHIDManager.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::fakemac {

struct Tap {
    CFMachPortRef port = nullptr;
    CGEventTapLocation location = kCGHIDEventTap;
    CGEventTapPlacement place = kCGTailAppendEventTap;
    CGEventTapOptions options = kCGEventTapOptionDefault;
    CGEventMask mask = 0;
    CGEventTapCallBack callback = nullptr;
    void* userInfo = nullptr;
    std::vector<bool> enableCalls; // CGEventTapEnable, in order
    bool invalidated = false;
};

struct RunLoopCall {
    enum class Kind { add, remove } kind;
    bool onMainRunLoop = false;
    CFRunLoopSourceRef source = nullptr;
    std::string mode;
};

// The state of one Quartz event as the fake keeps it.
struct Event {
    std::map<std::uint32_t, std::int64_t> fields; // integer fields by number
    CGEventFlags flags = 0;
    CGEventTimestamp timestamp = 0;
    bool keyDown = false;
    bool createdWithSource = false;
    bool flagsSet = false; // CGEventSetFlags was called on it
};

struct Posted {
    CGEventTapLocation location = kCGSessionEventTap;
    Event event;
};

struct NotificationPost {
    std::string name;
    const void* object = nullptr;
    bool hasUserInfo = false;
    CFOptionFlags options = 0;
};

struct Observer {
    const void* observer = nullptr;
    CFNotificationCallback callback = nullptr;
    std::string name;
    const void* object = nullptr;
    CFNotificationSuspensionBehavior behavior = CFNotificationSuspensionBehaviorCoalesce;
};

struct HidManager {
    IOHIDManagerRef manager = nullptr;
    IOOptionBits options = 0;                     // as created
    std::map<std::string, std::int64_t> matching; // the matching dictionary's numbers
    IOHIDDeviceCallback matched = nullptr;
    void* matchedContext = nullptr;
    IOHIDDeviceCallback removed = nullptr;
    void* removedContext = nullptr;
    std::vector<RunLoopCall> scheduling; // add: scheduled, remove: unscheduled
    bool opened = false;
};

// An entry of the application's Apple event dispatch table.
struct AppleEventHandler {
    AEEventHandlerUPP handler = nullptr;
    SRefCon refcon = nullptr;
};

// A value a test plants in the preferences or the bundle.
using Value = std::variant<std::string, bool, double, std::int64_t>;

struct World {
    // Quartz Event Services
    bool tapsPermitted = true; // false: the process is not trusted, no tap is made
    bool sourceCreationFails = false;
    bool eventCreationFails = false;
    CGEventFlags newEventFlags = 0; // what a created keyboard event starts with
    std::vector<Tap> taps;
    std::vector<RunLoopCall> runLoopCalls;
    std::vector<CFIndex> sourceOrders;
    std::vector<Event> createdEvents;
    std::vector<Posted> posted;

    // Accessibility
    bool trusted = false;
    std::vector<std::optional<bool>> trustChecks; // each check's prompt option, none if absent

    // Preferences
    std::map<std::string, std::map<std::string, CFTypeRef>> preferences; // domain -> key
    bool synchronizeFails = false;
    std::vector<std::string> synchronized; // the domains, in order

    // The distributed notification center
    std::vector<NotificationPost> notifications;
    std::vector<Observer> observers;

    // The main bundle
    bool hasMainBundle = true;
    CFStringRef bundleIdentifier = nullptr;
    std::map<std::string, CFTypeRef> infoDictionary;

    // The HID manager
    bool hidManagerFails = false;
    std::vector<HidManager> hidManagers;
    std::vector<IOHIDDeviceRef> presentDevices; // what IOHIDManagerCopyDevices answers

    // The Apple Event Manager's dispatch table of the application, by event class and ID
    std::map<std::pair<AEEventClass, AEEventID>, AppleEventHandler> appleEventHandlers;
};

World& world();

// How a test's world ended.
struct Ending {
    std::size_t leaked = 0;           // objects alive once the world let go: missing CFReleases
    std::vector<std::string> misuses; // calls that broke a rule (a release too many, a dead
                                      // object passed in, a wrong encoding)
};
// Releases what the world holds, tells how the test left it, and frees everything.
Ending endWorld();

// Objects for a test to hand to the adapters; the test releases what it makes.
CGEventRef makeEvent(const Event& event);
CFTypeRef makeValue(const Value& value);
CFTypeRef makeData(const std::string& bytes);
IOHIDDeviceRef makeDevice(); // kept by the world

// Plants a value (the world keeps its own reference).
void setPreference(const std::string& domain, const std::string& key, CFTypeRef value);
void setInfo(const std::string& key, CFTypeRef value);
void setBundleIdentifier(const std::string& identifier);

// What an object holds, for assertions.
std::optional<std::string> text(CFTypeRef object);
std::optional<std::string> bytes(CFTypeRef object);
std::optional<bool> boolean(CFTypeRef object);
std::optional<double> number(CFTypeRef object);
const Event* event(CGEventRef object);

// The platform at work: the window server calls a tap, the distributed center delivers, the HID
// manager reports a device.
CGEventRef callTap(const Tap& tap, CGEventType type, CGEventRef event);
void deliverNotification(const std::string& name);
void matchDevice(const HidManager& manager, IOHIDDeviceRef device);
void removeDevice(const HidManager& manager, IOHIDDeviceRef device);
// The Apple Event Manager dispatches an event; errAEEventNotHandled when no entry takes it.
OSErr sendAppleEvent(AEEventClass eventClass, AEEventID eventID);

} // namespace velmora::fakemac
