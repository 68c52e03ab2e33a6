#pragma once

#include "platform/EventServices.h"
#include "platform/macos/HidKeyboardWatch.h"
#include "platform/macos/QuartzEvents.h"

#include <CoreGraphics/CoreGraphics.h>
#include <map>
#include <memory>

namespace velmora::platform::mac {

// The keyboard event services of macOS: session taps through Quartz Event Services on the main
// run loop, keyboard events created without a source and posted at the HID location, and the
// news of a keyboard that appears (the HID manager's matching, and waking from sleep).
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
    };

    static CGEventRef tapCallback(CGEventTapProxy proxy, CGEventType type, CGEventRef event,
                                  void* userInfo);
    CFMachPortRef port(const TapPort& tap) const;

    SystemEventReader m_readSystemEvent;
    std::map<std::uint64_t, Tap> m_taps;
    std::map<std::uint64_t, CFRunLoopSourceRef> m_sources;
    std::uint64_t m_nextId = 1;
    HidKeyboardWatch m_keyboards;
};

} // namespace velmora::platform::mac
