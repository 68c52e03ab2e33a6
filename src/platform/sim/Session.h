#pragma once

#include "platform/EventServices.h"
#include "platform/MonotonicClock.h"
#include "platform/sim/HidLayer.h"
#include "platform/sim/Keyboard.h"
#include "platform/sim/TapChain.h"
#include "platform/sim/VirtualClock.h"

#include <functional>
#include <optional>
#include <vector>

namespace velmora::sim {

struct SessionOptions {
    bool trusted = true;
    // The HID layer's user key mapping; without a file every key passes the HID layer as is.
    std::optional<std::filesystem::path> hidStateFile;
    // Keep every delivery in delivered(); a long-running program turns this off.
    bool recordsDeliveries = true;
    // The session's time, which stamps every event; without one, a clock that stands still.
    const platform::MonotonicClock* clock = nullptr;
};

// A simulated login session: hardware keyboard -> HID layer -> session taps (newest first) ->
// applications. Posted events re-enter ahead of the session taps. Everything runs on the
// calling (main) thread; events are processed one at a time, in order, so a callback that
// posts never re-enters the taps.
class Session : public platform::EventServices {
public:
    using TapState = TapChain::TapState;

    explicit Session(SessionOptions options = {});
    ~Session() override;

    Keyboard& keyboard() { return m_keyboard; }
    const platform::MonotonicClock& clock() const { return m_clock; }

    // EventServices
    std::optional<platform::TapPort> createTap(platform::TapOption option, std::uint64_t eventMask,
                                               platform::TapCallback callback,
                                               void* userInfo) override;
    std::optional<platform::RunLoopSource>
    createRunLoopSource(const platform::TapPort& tap) override;
    void addToMainRunLoop(const platform::RunLoopSource& source) override;
    void removeFromMainRunLoop(const platform::RunLoopSource& source) override;
    void enableTap(const platform::TapPort& tap, bool enabled) override;
    std::optional<platform::KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                                bool keyDown) override;
    void post(const platform::KeyEventRecord& event) override;

    // Faults on demand.
    void setTrusted(bool trusted) { m_trusted = trusted; }
    bool isTrusted() const { return m_trusted; }
    void setRunLoopSourceCreationFails(bool fails) { m_sourceCreationFails = fails; }
    void setEventCreationFails(bool fails) { m_eventCreationFails = fails; }
    // System-defined events that the platform cannot convert (no subtype, no data1).
    void setSystemEventConversionFails(bool fails) { m_conversionFails = fails; }
    // The system disables a tap (time-out or user input) and sends it the notice.
    void disableTap(std::uint64_t tapId, std::uint32_t noticeType);
    // Created keyboard events start with the flags of the keys held on the hardware, as a
    // platform may make them; off, they start with none.
    void setCreatedEventsCarryHeldFlags(bool carry) { m_createdCarryHeldFlags = carry; }
    // A keyboard appears; the user ends interception from the keyboard.
    void addKeyboard() { notifyKeyboardAdded(); }
    void interruptFromKeyboard() { notifyInterrupted(); }

    std::vector<TapState> taps() const { return m_chain.taps(); } // newest first
    std::optional<std::uint64_t> newestTap(platform::TapOption option) const {
        return m_chain.newestTap(option);
    }

    // The hardware's entry into the pipeline (through the HID layer already), stamped with the
    // session's clock.
    void hardwareEvent(const platform::KeyEventRecord& event);

    // The applications end.
    const std::vector<Delivery>& delivered() const { return m_delivered; }
    void clearDelivered() { m_delivered.clear(); }
    void setApplicationObserver(std::function<void(const Delivery&)> observer) {
        m_observer = std::move(observer);
    }

protected:
    void releaseTap(std::uint64_t id) override;
    void releaseSource(std::uint64_t id) override;

private:
    void deliver(const Delivery& delivery);

    platform::VirtualClock m_stillClock;
    const platform::MonotonicClock& m_clock;
    TapChain m_chain;
    HidLayer m_hid;
    Keyboard m_keyboard;
    bool m_trusted;
    bool m_recordsDeliveries;
    bool m_sourceCreationFails = false;
    bool m_eventCreationFails = false;
    bool m_conversionFails = false;
    bool m_createdCarryHeldFlags = false;
    std::vector<Delivery> m_delivered;
    std::function<void(const Delivery&)> m_observer;
};

} // namespace velmora::sim
