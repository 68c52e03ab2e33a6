// The fake's run loop, Mach port sources, preferences, distributed notification center and
// main bundle.
#include "FakeObject.h"

namespace velmora::fakemac {
namespace {

Object* mainRunLoop() {
    static Object* loop = immortal(Object::Kind::runLoop, "main");
    return loop;
}

std::string name(CFStringRef string, const char* caller) {
    const Object* found = objectOf(string, Object::Kind::string, caller);
    return found ? found->text : std::string();
}

void recordRunLoop(RunLoopCall::Kind kind, CFRunLoopRef rl, CFRunLoopSourceRef source,
                   CFRunLoopMode mode) {
    objectOf(source, Object::Kind::runLoopSource, "CFRunLoop source");
    world().runLoopCalls.push_back(
        {kind, rl == ref<CFRunLoopRef>(mainRunLoop()), source, name(mode, "CFRunLoop mode")});
}

void plant(CFTypeRef& slot, CFTypeRef value) {
    retain(object(value, "plant"));
    if (slot != nullptr) {
        release(object(slot, "plant"));
    }
    slot = value;
}

} // namespace

void setPreference(const std::string& domain, const std::string& key, CFTypeRef value) {
    plant(world().preferences[domain][key], value);
}

void setInfo(const std::string& key, CFTypeRef value) {
    plant(world().infoDictionary[key], value);
}

void setBundleIdentifier(const std::string& identifier) {
    if (world().bundleIdentifier != nullptr) {
        release(object(world().bundleIdentifier, "setBundleIdentifier"));
    }
    // The world's own reference, released when it is reset.
    world().bundleIdentifier = static_cast<CFStringRef>(makeValue(identifier));
}

void deliverNotification(const std::string& notification) {
    CFTypeRef made = makeValue(notification);
    const std::vector<Observer> observers = world().observers;
    for (const Observer& observer : observers) {
        if (observer.name == notification) {
            observer.callback(CFNotificationCenterGetDistributedCenter(),
                              const_cast<void*>(observer.observer), static_cast<CFStringRef>(made),
                              nullptr, nullptr);
        }
    }
    release(object(made, "deliverNotification"));
}

} // namespace velmora::fakemac

using namespace velmora::fakemac;
using Kind = Object::Kind;

extern "C" {

const CFRunLoopMode kCFRunLoopDefaultMode =
    ref<CFStringRef>(immortal(Kind::string, "kCFRunLoopDefaultMode"));
const CFRunLoopMode kCFRunLoopCommonModes =
    ref<CFStringRef>(immortal(Kind::string, "kCFRunLoopCommonModes"));

CFRunLoopRef CFRunLoopGetMain(void) {
    return ref<CFRunLoopRef>(mainRunLoop());
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    recordRunLoop(RunLoopCall::Kind::add, rl, source, mode);
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    recordRunLoop(RunLoopCall::Kind::remove, rl, source, mode);
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef port,
                                                 CFIndex order) {
    const Object* tap = objectOf(port, Kind::machPort, "CFMachPortCreateRunLoopSource");
    world().sourceOrders.push_back(order);
    if (world().sourceCreationFails || tap == nullptr) {
        return nullptr;
    }
    Object* source = make(Kind::runLoopSource);
    source->index = tap->index;
    return ref<CFRunLoopSourceRef>(source);
}

void CFMachPortInvalidate(CFMachPortRef port) {
    if (const Object* found = objectOf(port, Kind::machPort, "CFMachPortInvalidate")) {
        world().taps.at(found->index).invalidated = true;
    }
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
    auto& domain = world().preferences[name(applicationID, "CFPreferencesCopyAppValue")];
    const auto found = domain.find(name(key, "CFPreferencesCopyAppValue"));
    if (found == domain.end()) {
        return nullptr;
    }
    retain(object(found->second, "CFPreferencesCopyAppValue"));
    return found->second;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
    auto& domain = world().preferences[name(applicationID, "CFPreferencesSetAppValue")];
    const std::string keyName = name(key, "CFPreferencesSetAppValue");
    if (value == nullptr) {
        if (const auto found = domain.find(keyName); found != domain.end()) {
            release(object(found->second, "CFPreferencesSetAppValue"));
            domain.erase(found);
        }
        return;
    }
    plant(domain[keyName], value);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
    world().synchronized.push_back(name(applicationID, "CFPreferencesAppSynchronize"));
    return !world().synchronizeFails;
}

const CFStringRef kCFPreferencesCurrentUser =
    ref<CFStringRef>(immortal(Kind::string, "kCFPreferencesCurrentUser"));
const CFStringRef kCFPreferencesAnyHost =
    ref<CFStringRef>(immortal(Kind::string, "kCFPreferencesAnyHost"));

// The keys CFPreferencesSetAppValue writes: the current user's, for any host.
CFArrayRef CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef userName,
                                    CFStringRef hostName) {
    if (userName != kCFPreferencesCurrentUser || hostName != kCFPreferencesAnyHost) {
        misuse("CFPreferencesCopyKeyList: not the domain the app values are written to");
    }
    const auto& domain = world().preferences[name(applicationID, "CFPreferencesCopyKeyList")];
    if (domain.empty()) {
        return nullptr; // the adapter must cope with no list at all
    }
    Object* list = make(Kind::array);
    for (const auto& [key, value] : domain) {
        list->members.push_back(static_cast<Object*>(const_cast<void*>(makeValue(key))));
    }
    return ref<CFArrayRef>(list);
}

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void) {
    static Object* center = immortal(Kind::notificationCenter, "distributed");
    return ref<CFNotificationCenterRef>(center);
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callBack, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior) {
    objectOf(center, Kind::notificationCenter, "CFNotificationCenterAddObserver");
    world().observers.push_back({observer, callBack,
                                 velmora::fakemac::name(name, "CFNotificationCenterAddObserver"),
                                 object, suspensionBehavior});
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer) {
    objectOf(center, Kind::notificationCenter, "CFNotificationCenterRemoveEveryObserver");
    std::erase_if(world().observers,
                  [observer](const Observer& entry) { return entry.observer == observer; });
}

void CFNotificationCenterPostNotificationWithOptions(CFNotificationCenterRef center,
                                                     CFNotificationName name, const void* object,
                                                     CFDictionaryRef userInfo,
                                                     CFOptionFlags options) {
    objectOf(center, Kind::notificationCenter, "CFNotificationCenterPostNotificationWithOptions");
    world().notifications.push_back(
        {velmora::fakemac::name(name, "CFNotificationCenterPostNotificationWithOptions"), object,
         userInfo != nullptr, options});
}

CFBundleRef CFBundleGetMainBundle(void) {
    static Object* bundle = immortal(Kind::bundle, "main");
    return world().hasMainBundle ? ref<CFBundleRef>(bundle) : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    objectOf(bundle, Kind::bundle, "CFBundleGetIdentifier");
    return world().bundleIdentifier;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    objectOf(bundle, Kind::bundle, "CFBundleGetValueForInfoDictionaryKey");
    const auto found =
        world().infoDictionary.find(name(key, "CFBundleGetValueForInfoDictionaryKey"));
    return found == world().infoDictionary.end() ? nullptr : found->second;
}

} // extern "C"
