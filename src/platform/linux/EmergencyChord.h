#pragma once

#include <cstdint>

namespace velmora::devices {

// The way out that no mapping can take away: both Shift keys held, then Escape. Every keyboard
// has these keys, and nobody presses Escape with both hands on Shift by accident. It is read
// from the raw keys, before the HID layer and the taps.
class EmergencyChord {
public:
    // True when this transition completes the chord: Escape goes down while both Shift keys are
    // held (on any keyboards).
    bool onKey(int code, std::int32_t value);

private:
    bool m_leftShift = false;
    bool m_rightShift = false;
};

} // namespace velmora::devices
