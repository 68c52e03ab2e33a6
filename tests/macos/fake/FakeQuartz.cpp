// The fake's Quartz Event Services and Accessibility trust check.
#include "FakeObject.h"

namespace velmora::fakemac {
namespace {

// Stands in for event taps, keyboard events and the trust check, recording calls in the world and
// answering from the switches a test sets there. CGEventTapCreate links a port object to its Tap
// by index, tapOf follows that link back, and callTap runs the stored callback at once. The event
// functions work on the Event inside the object, while createdEvents and posted hold copies, so
// later changes to an event do not alter the record.
Event* eventOf(CGEventRef ref, const char* caller) {
    Object* found = objectOf(ref, Object::Kind::event, caller);
    return found ? &found->event : nullptr;
}

Tap* tapOf(CFMachPortRef port, const char* caller) {
    const Object* found = objectOf(port, Object::Kind::machPort, caller);
    // Adding a tap may move the elements of taps, so this pointer must not be kept across another
    // CGEventTapCreate.
    return found ? &world().taps.at(found->index) : nullptr;
}

} // namespace

CGEventRef makeEvent(const Event& state) {
    Object* made = make(Object::Kind::event);
    made->event = state;
    return ref<CGEventRef>(made);
}

const Event* event(CGEventRef ref) {
    return eventOf(ref, "event");
}

CGEventRef callTap(const Tap& tap, CGEventType type, CGEventRef event) {
    return tap.callback(nullptr, type, event, tap.userInfo);
}

} // namespace velmora::fakemac

using namespace velmora::fakemac;
using Kind = Object::Kind;

extern "C" {

// Created during static initialisation and used in every world, so it has to be immortal to
// outlast endWorld.
const CFStringRef kAXTrustedCheckOptionPrompt =
    ref<CFStringRef>(immortal(Kind::string, "AXTrustedCheckOptionPrompt"));

Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
    // Stays empty when there are no options or no prompt entry, which a test can tell apart from a
    // prompt set to false.
    std::optional<bool> prompt;
    if (options != nullptr) {
        if (const Object* found = objectOf(options, Kind::dictionary, "AXIsProcessTrusted")) {
            for (const auto& [key, value] : found->entries) {
                // Keys are compared by identity, not by text: another string object with the same
                // characters is not taken for the option.
                if (key == static_cast<const void*>(kAXTrustedCheckOptionPrompt) &&
                    value->kind == Kind::boolean) {
                    prompt = value->flag;
                }
            }
        }
    }
    world().trustChecks.push_back(prompt);
    return world().trusted;
}

CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place,
                               CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo) {
    // A refused tap leaves no entry in taps, just as it makes no port.
    if (!world().tapsPermitted) {
        return nullptr;
    }
    Object* port = make(Kind::machPort);
    // Read before the push below, so it equals the new tap's position.
    port->index = world().taps.size();
    world().taps.push_back({ref<CFMachPortRef>(port),
                            tap,
                            place,
                            options,
                            eventsOfInterest,
                            callback,
                            userInfo,
                            {},
                            false});
    return ref<CFMachPortRef>(port);
}

void CGEventTapEnable(CFMachPortRef tap, bool enable) {
    if (Tap* found = tapOf(tap, "CGEventTapEnable")) {
        // Every call is kept rather than the last state, so switching on a tap that is already on
        // still shows as a second true.
        found->enableCalls.push_back(enable);
    }
}

std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
    const Event* found = eventOf(event, "CGEventGetIntegerValueField");
    if (found == nullptr) {
        return 0;
    }
    const auto value = found->fields.find(field);
    // A field that was never set reads as 0, the same as one set to 0.
    return value == found->fields.end() ? 0 : value->second;
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value) {
    if (Event* found = eventOf(event, "CGEventSetIntegerValueField")) {
        found->fields[field] = value;
    }
}

CGEventFlags CGEventGetFlags(CGEventRef event) {
    const Event* found = eventOf(event, "CGEventGetFlags");
    return found ? found->flags : 0;
}

CGEventTimestamp CGEventGetTimestamp(CGEventRef event) {
    const Event* found = eventOf(event, "CGEventGetTimestamp");
    return found ? found->timestamp : 0;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
    if (Event* found = eventOf(event, "CGEventSetFlags")) {
        found->flags = flags;
        // Tells an event whose flags were explicitly set to 0 from one that was left alone.
        found->flagsSet = true;
    }
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown) {
    Event state;
    state.fields[kCGKeyboardEventKeycode] = virtualKey;
    // Lets a test pretend modifiers are held down, so that a new event starts with flags the
    // adapter did not ask for.
    state.flags = world().newEventFlags;
    state.keyDown = keyDown;
    state.createdWithSource = source != nullptr;
    // Recorded before the failure switch is looked at, so a test sees the attempt even when the
    // adapter gets null.
    world().createdEvents.push_back(state);
    if (world().eventCreationFails) {
        return nullptr;
    }
    return makeEvent(state);
}

void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
    if (const Event* found = eventOf(event, "CGEventPost")) {
        // Posting copies the state and takes no reference; the caller still has to release the
        // event.
        world().posted.push_back({tap, *found});
    }
}

} // extern "C"
