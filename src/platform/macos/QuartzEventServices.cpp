#include "platform/macos/QuartzEventServices.h"

#include "platform/macos/ScopedCF.h"

namespace velmora::platform::mac {

QuartzEventServices::QuartzEventServices(SystemEventReader readSystemEvent)
    : m_readSystemEvent(readSystemEvent)
    , m_keyboards([this] { notifyKeyboardAdded(); }) {}

QuartzEventServices::~QuartzEventServices() {
    for (auto& [id, source] : m_sources) {
        CFRelease(source);
    }
    for (auto& [id, tap] : m_taps) {
        CFMachPortInvalidate(tap.port);
        CFRelease(tap.port);
    }
}

std::optional<TapPort> QuartzEventServices::createTap(TapOption option, std::uint64_t eventMask,
                                                      TapCallback callback, void* userInfo) {
    const bool listenOnly = option == TapOption::listenOnly;
    auto context =
        std::make_unique<TapContext>(TapContext{callback, userInfo, listenOnly, m_readSystemEvent});
    CFMachPortRef port =
        CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap,
                         listenOnly ? kCGEventTapOptionListenOnly : kCGEventTapOptionDefault,
                         eventMask, &QuartzEventServices::tapCallback, context.get());
    if (port == nullptr) {
        return std::nullopt;
    }
    // A new tap is enabled at once; until its source is on the run loop nobody would answer it,
    // and an active tap that does not answer holds up the session's input. It waits disabled.
    CGEventTapEnable(port, false);
    const std::uint64_t id = m_nextId++;
    m_taps.emplace(id, Tap{port, std::move(context)});
    return TapPort(*this, id);
}

std::optional<RunLoopSource> QuartzEventServices::createRunLoopSource(const TapPort& tap) {
    CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port(tap), 0);
    if (source == nullptr) {
        return std::nullopt;
    }
    const std::uint64_t id = m_nextId++;
    m_sources.emplace(id, source);
    return RunLoopSource(*this, id);
}

void QuartzEventServices::addToMainRunLoop(const RunLoopSource& source) {
    CFRunLoopAddSource(CFRunLoopGetMain(), m_sources.at(source.id()), kCFRunLoopCommonModes);
}

void QuartzEventServices::removeFromMainRunLoop(const RunLoopSource& source) {
    CFRunLoopRemoveSource(CFRunLoopGetMain(), m_sources.at(source.id()), kCFRunLoopCommonModes);
}

void QuartzEventServices::enableTap(const TapPort& tap, bool enabled) {
    CGEventTapEnable(port(tap), enabled);
}

std::optional<KeyEventRecord> QuartzEventServices::createKeyboardEvent(std::uint16_t keyCode,
                                                                       bool keyDown) {
    const ScopedCF<CGEventRef> event(CGEventCreateKeyboardEvent(nullptr, keyCode, keyDown));
    if (!event) {
        return std::nullopt;
    }
    return readEvent(keyDown ? eventType::keyDown : eventType::keyUp, event.get(), nullptr);
}

void QuartzEventServices::post(const KeyEventRecord& event) {
    // The record carries what the event gets; the platform's event is made afresh for it.
    const ScopedCF<CGEventRef> posted(mac::createKeyboardEvent(event));
    if (posted) {
        CGEventPost(kCGHIDEventTap, posted.get());
    }
}

void QuartzEventServices::releaseTap(std::uint64_t id) {
    const auto found = m_taps.find(id);
    if (found == m_taps.end()) {
        return;
    }
    // Invalidating ends the tap even while its source still holds the port.
    CFMachPortInvalidate(found->second.port);
    CFRelease(found->second.port);
    m_taps.erase(found);
}

void QuartzEventServices::releaseSource(std::uint64_t id) {
    const auto found = m_sources.find(id);
    if (found != m_sources.end()) {
        CFRelease(found->second);
        m_sources.erase(found);
    }
}

CFMachPortRef QuartzEventServices::port(const TapPort& tap) const {
    return m_taps.at(tap.id()).port;
}

CGEventRef QuartzEventServices::tapCallback(CGEventTapProxy /*proxy*/, CGEventType type,
                                            CGEventRef event, void* userInfo) {
    // A copy: the callback may end its own tap, and the context with it.
    const TapContext context = *static_cast<const TapContext*>(userInfo);
    try {
        const KeyEventRecord record =
            readEvent(static_cast<std::uint32_t>(type), event, context.readSystemEvent);
        const TapResult result = context.callback(record, context.userInfo);
        return context.listenOnly || result == TapResult::pass ? event : nullptr;
    } catch (...) {
        // Nothing may unwind into the window server's C code: the event passes.
        return event;
    }
}

} // namespace velmora::platform::mac
