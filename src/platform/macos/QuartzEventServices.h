#pragma once

#include "platform/EventServices.h"
#include "platform/macos/HidKeyboardWatch.h"
#include "platform/macos/QuartzEvents.h"
#include "platform/macos/ScopedCF.h"

#include <CoreGraphics/CoreGraphics.h>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace velmora::platform::mac {

// The keyboard event services of macOS: session taps through Quartz Event Services on the main
// run loop, keyboard events created without a source and posted at the HID location, and the
// news of a keyboard that appears (the HID manager's matching, and waking from sleep). The event
// posted for a record is the one created for it, changed only where the record was.
class QuartzEventServices : public EventServices {
public:
    explicit QuartzEventServices(SystemEventReader readSystemEvent);
    ~QuartzEventServices() override;
    QuartzEventServices(const QuartzEventServices&) = delete;
    QuartzEventServices& operator=(const QuartzEventServices&) = delete;

    std::optional<TapPort> createTap(TapOption option, std::uint64_t eventMask,
                                     TapCallback callback, void* userInfo) override;
    std::optional<RunLoopSource> createRunLoopSource(const TapPort& tap) override;
    void addToMainRunLoop(const RunLoopSource& source) override;
    void removeFromMainRunLoop(const RunLoopSource& source) override;
    void enableTap(const TapPort& tap, bool enabled) override;
    std::optional<KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void post(const KeyEventRecord& event) override;

    // The system woke: keyboards that reconnect may have lost the HID layer's user key mapping.
    void systemDidWake() { notifyKeyboardAdded(); }

protected:
    void releaseTap(std::uint64_t id) override;
    void releaseSource(std::uint64_t id) override;

private:
    // What the platform hands back to the tap's callback as its user pointer.
    struct TapContext {
        TapCallback callback;
        void* userInfo;
        bool listenOnly;
        SystemEventReader readSystemEvent;
    };
    struct Tap {
        CFMachPortRef port;
        std::unique_ptr<TapContext> context;
        // Sources released while their tap lived: Apple's order ends the tap by invalidating
        // its port first, so these go only after that.
        std::vector<CFRunLoopSourceRef> releasedSources;
    };
    struct Source {
        CFRunLoopSourceRef source;
        std::uint64_t tap;
    };
    // An event created for the core and not yet posted, with the record it was read as.
    struct Created {
        KeyEventRecord record;
        ScopedCF<CGEventRef> event;
    };

    static CGEventRef tapCallback(CGEventTapProxy proxy, CGEventType type, CGEventRef event,
                                  void* userInfo);
    CFMachPortRef port(const TapPort& tap) const;
    static void end(Tap& tap);
    // The created event that `record` was read from, taken out of m_created; empty if none.
    ScopedCF<CGEventRef> takeCreated(const KeyEventRecord& record);

    SystemEventReader m_readSystemEvent;
    std::map<std::uint64_t, Tap> m_taps;
    std::map<std::uint64_t, Source> m_sources;
    std::deque<Created> m_created; // oldest first
    std::uint64_t m_nextId = 1;
    HidKeyboardWatch m_keyboards;
};

} // namespace velmora::platform::mac
