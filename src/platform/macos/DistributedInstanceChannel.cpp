#include "platform/macos/DistributedInstanceChannel.h"

#include "platform/macos/CFText.h"

#include <utility>

namespace velmora::platform::mac {

DistributedInstanceChannel::DistributedInstanceChannel(
    std::vector<std::string> messages, std::filesystem::path lockFile,
    std::function<void()> activateRunningInstance)
    : m_messages(std::move(messages))
    , m_lock(std::move(lockFile))
    , m_activateRunningInstance(std::move(activateRunningInstance)) {}

DistributedInstanceChannel::~DistributedInstanceChannel() {
    if (m_observing) {
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetDistributedCenter(), this);
    }
}

InstanceChannel::Claim DistributedInstanceChannel::claimOrHandOver(const std::string& message) {
    if (m_lock.acquire() != InstanceLock::State::heldElsewhere) {
        // This is the instance now. It observes at once, so a launch right after this one is
        // heard even before the program has set itself up to listen.
        observe();
        return Claim::running;
    }
    if (m_activateRunningInstance) {
        m_activateRunningInstance();
    }
    const ScopedCF<CFStringRef> name = makeString(message);
    CFNotificationCenterPostNotificationWithOptions(CFNotificationCenterGetDistributedCenter(),
                                                    name.get(), nullptr, nullptr,
                                                    kCFNotificationDeliverImmediately);
    // A distributed notification has no answer: once posted, it is the running instance's.
    return Claim::handedOver;
}

void DistributedInstanceChannel::listen(std::function<void(const std::string& message)> onMessage) {
    m_onMessage = std::move(onMessage);
    observe();
    for (const std::string& message : std::exchange(m_early, {})) {
        m_onMessage(message);
    }
}

void DistributedInstanceChannel::observe() {
    if (m_observing) {
        return;
    }
    m_observing = true;
    for (const std::string& message : m_messages) {
        const ScopedCF<CFStringRef> name = makeString(message);
        CFNotificationCenterAddObserver(CFNotificationCenterGetDistributedCenter(), this,
                                        &DistributedInstanceChannel::received, name.get(), nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    }
}

void DistributedInstanceChannel::received(CFNotificationCenterRef /*center*/, void* observer,
                                          CFNotificationName name, const void* /*object*/,
                                          CFDictionaryRef /*userInfo*/) {
    if (const auto message = utf8(name)) {
        static_cast<DistributedInstanceChannel*>(observer)->deliver(*message);
    }
}

void DistributedInstanceChannel::deliver(const std::string& message) {
    if (m_onMessage) {
        m_onMessage(message);
    } else {
        m_early.push_back(message);
    }
}

} // namespace velmora::platform::mac
