#pragma once

#include "platform/linux/DeviceSystem.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::devices {

// One device the hardware end holds: its input, its grab, and the pass-through of what it sends
// besides keys (pointer motion, buttons, wheels, touch), which goes on unchanged while the grab
// takes it from everyone else.
class HubDevice {
public:
    HubDevice(std::uint64_t id, std::unique_ptr<InputDevice> input)
        : m_id(id)
        , m_input(std::move(input)) {}

    std::uint64_t id() const { return m_id; }
    InputDevice& input() { return *m_input; }
    const InputDevice& input() const { return *m_input; }
    bool isGrabbed() const { return m_grabbed; }
    // The node of its pass-through, once made ("" before).
    std::string passThroughNode() const { return m_passThrough ? m_passThrough->node() : ""; }
    // The next event, read ahead to see when it came (none: not read ahead).
    std::optional<InputDevice::Next>& lookahead() { return m_lookahead; }
    // The keys it holds, as its events told.
    bool isKeyDown(int code) const { return m_keysDown.test(static_cast<std::size_t>(code)); }
    void setKeyDown(int code, bool down) { m_keysDown.set(static_cast<std::size_t>(code), down); }

    // Grabs it, once it has a pass-through where it needs one. Either may fail: a device whose
    // pointer could not go on is better left alone. Each failure is told once (`firstTime`), not
    // at every key of the device.
    enum class Grab { taken, failed, noPassThrough };
    struct GrabOutcome {
        Grab result;
        bool firstTime = false;
    };
    GrabOutcome grab(DeviceSystem& system);
    // Lets go of it; the buttons held through the pass-through come up first.
    void ungrab();
    // A part of the report being read that goes on through the pass-through.
    void passOn(const InputEvent& event);
    // The report ends: its part for the pass-through goes out as one frame.
    void endReport();

private:
    std::uint64_t m_id;
    std::unique_ptr<InputDevice> m_input;
    bool m_grabbed = false;
    std::unique_ptr<OutputDevice> m_passThrough; // made at the first grab, kept while it lives
    bool m_passThroughRefused = false;
    bool m_grabFailureTold = false;
    std::vector<InputEvent> m_report;
    std::bitset<KEY_CNT> m_buttonsHeld;
    std::bitset<KEY_CNT> m_keysDown;
    std::optional<InputDevice::Next> m_lookahead;
};

} // namespace velmora::devices
