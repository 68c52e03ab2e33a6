#include "platform/macos/QuartzEventServices.h"

#include <utility>

namespace velmora::platform::mac {
namespace {

// Events the core asked for and has not posted yet; it posts each at once, so a few suffice.
constexpr std::size_t createdKept = 8;

} // namespace

QuartzEventServices::QuartzEventServices(SystemEventReader readSystemEvent)
    : m_readSystemEvent(readSystemEvent)
    , m_keyboards([this] { notifyKeyboardAdded(); }) {}

QuartzEventServices::~QuartzEventServices() {
    while (!m_sources.empty()) {
        releaseSource(m_sources.begin()->first);
    }
    for (auto& [id, tap] : m_taps) {
        end(tap);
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
    m_sources.emplace(id, Source{source, tap.id()});
    return RunLoopSource(*this, id);
}

void QuartzEventServices::addToMainRunLoop(const RunLoopSource& source) {
    CFRunLoopAddSource(CFRunLoopGetMain(), m_sources.at(source.id()).source, kCFRunLoopCommonModes);
}

void QuartzEventServices::removeFromMainRunLoop(const RunLoopSource& source) {
    CFRunLoopRemoveSource(CFRunLoopGetMain(), m_sources.at(source.id()).source,
                          kCFRunLoopCommonModes);
}

void QuartzEventServices::enableTap(const TapPort& tap, bool enabled) {
    CGEventTapEnable(port(tap), enabled);
}

std::optional<KeyEventRecord> QuartzEventServices::createKeyboardEvent(std::uint16_t keyCode,
                                                                       bool keyDown) {
    ScopedCF<CGEventRef> event(CGEventCreateKeyboardEvent(nullptr, keyCode, keyDown));
    if (!event) {
        return std::nullopt;
    }
    KeyEventRecord record =
        readEvent(keyDown ? eventType::keyDown : eventType::keyUp, event.get(), nullptr);
    if (m_created.size() == createdKept) {
        m_created.pop_front();
    }
    m_created.push_back({record, std::move(event)});
    return record;
}

void QuartzEventServices::post(const KeyEventRecord& event) {
    ScopedCF<CGEventRef> posted = takeCreated(event);
    if (!posted) {
        // A record the services did not create: an event is made for it.
        posted.reset(CGEventCreateKeyboardEvent(nullptr, static_cast<CGKeyCode>(event.keyCode),
                                                event.type == eventType::keyDown));
    }
    if (posted) {
        applyRecord(posted.get(), event);
        CGEventPost(kCGHIDEventTap, posted.get());
    }
}

ScopedCF<CGEventRef> QuartzEventServices::takeCreated(const KeyEventRecord& record) {
    for (auto created = m_created.begin(); created != m_created.end(); ++created) {
        // The core changes only the flags and the user data of what it was given.
        if (created->record.type == record.type && created->record.keyCode == record.keyCode) {
            ScopedCF<CGEventRef> event = std::move(created->event);
            m_created.erase(created);
            return event;
        }
    }
    return {};
}

void QuartzEventServices::releaseTap(std::uint64_t id) {
    const auto found = m_taps.find(id);
    if (found == m_taps.end()) {
        return;
    }
    end(found->second);
    m_taps.erase(found);
}

void QuartzEventServices::releaseSource(std::uint64_t id) {
    const auto found = m_sources.find(id);
    if (found == m_sources.end()) {
        return;
    }
    const auto tap = m_taps.find(found->second.tap);
    if (tap != m_taps.end()) {
        tap->second.releasedSources.push_back(found->second.source);
    } else {
        CFRelease(found->second.source);
    }
    m_sources.erase(found);
}

// Invalidating ends the tap even while a source still holds the port; the sources released
// before the tap go after it, in Apple's order.
void QuartzEventServices::end(Tap& tap) {
    CFMachPortInvalidate(tap.port);
    for (CFRunLoopSourceRef source : std::exchange(tap.releasedSources, {})) {
        CFRelease(source);
    }
    CFRelease(tap.port);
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
