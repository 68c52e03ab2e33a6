#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/linux/InputDevice.h"
#include "platform/linux/KeyFrames.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace velmora::devices {

// The applications end of the device session: one uinput keyboard, written from the main thread
// (what passes the taps) and from the device reader (what passes while the taps cannot answer),
// one frame at a time.
class VirtualKeyboard {
public:
    explicit VirtualKeyboard(std::unique_ptr<OutputDevice> device)
        : m_device(std::move(device)) {}

    void deliver(const platform::KeyEventRecord& event) { deliver({&event, 1}, {}); }
    // What the taps (or the fallback) made of one transition of a physical key. What it puts
    // down belongs to that key, and the key's release lets go of whatever it still holds,
    // whichever way each half went: a release passed untouched after a stall, or translated by
    // mappings changed since, leaves nothing down.
    void deliver(std::span<const platform::KeyEventRecord> events, KeySource source);
    // A key outside the keyboard model, as the hardware sent it.
    void passKey(int code, std::int32_t value);
    // Every key it holds goes up, in one frame.
    void releaseAll();

    std::string node() const { return m_device->node(); }
    const OutputDevice& device() const { return *m_device; }
    int ledRequestFd() const { return m_device->requestFd(); }
    std::optional<InputEvent> nextLedRequest();

private:
    void write(const std::vector<InputEvent>& frame);
    void settle(const std::bitset<KEY_CNT>& before, KeySource source);

    std::mutex m_mutex;
    KeyFrames m_frames;
    std::array<std::uint16_t, KEY_CNT> m_putDownBy{}; // the physical key behind each held key
    std::unique_ptr<OutputDevice> m_device;
};

} // namespace velmora::devices
