#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/linux/InputDevice.h"
#include "platform/linux/KeyFrames.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmora::devices {

// The applications end of the device session: one uinput keyboard, written from the main thread
// (what passes the taps) and from the device reader (what passes while the taps cannot answer),
// one frame at a time.
class VirtualKeyboard {
public:
    explicit VirtualKeyboard(std::unique_ptr<OutputDevice> device)
        : m_device(std::move(device)) {}

    void deliver(const platform::KeyEventRecord& event);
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

    std::mutex m_mutex;
    KeyFrames m_frames;
    std::unique_ptr<OutputDevice> m_device;
};

} // namespace velmora::devices
