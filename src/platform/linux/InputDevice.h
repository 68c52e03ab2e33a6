#pragma once

#include "platform/linux/DeviceInfo.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace velmora::devices {

// One input device the session reads (a keyboard, a consumer-control device).
class InputDevice {
public:
    enum class Read { event, nothingMore, gone };
    struct Next {
        Read status = Read::nothingMore;
        InputEvent event;
        // Sent before the grab that holds now began: every other reader had it too.
        bool beforeGrab = false;
        // The first event after the kernel dropped some (the reader fell behind).
        bool dropped = false;
        // When the kernel took it, on CLOCK_MONOTONIC (the clock the steady clock reads): what
        // orders the events of devices, and the time stamp of the key it makes.
        std::chrono::nanoseconds time{0};
    };

    virtual ~InputDevice() = default;

    virtual const DeviceInfo& info() const = 0;
    // Readable when events wait.
    virtual int fd() const = 0;
    // The next event without waiting. After the kernel dropped events, the changes that bring
    // the reader back in step come first, as ordinary events.
    virtual Next next() = 0;
    // An exclusive grab: while it holds, the device's events reach nobody else.
    virtual bool setGrabbed(bool grabbed) = 0;
    // The keys (and buttons) held, as far as the events read so far tell.
    virtual std::vector<int> keysDown() const = 0;
    virtual void setLed(int code, bool on) = 0;
    // The device behind the open node went away (its node may hold another one by now).
    virtual bool isGone() const { return false; }
};

// A device of Velmora's own through uinput: the virtual keyboard, or the pass-through of a grabbed
// device's other controls.
class OutputDevice {
public:
    virtual ~OutputDevice() = default;

    // The events, then SYN_REPORT: applications take them as one moment.
    virtual void writeFrame(std::span<const InputEvent> events) = 0;
    // Its event node, so that the session never reads its own output.
    virtual std::string node() const = 0;
    // Readable when the desktop sets one of its LEDs (-1: never).
    virtual int requestFd() const = 0;
    // The next LED request without waiting.
    virtual std::optional<InputEvent> nextRequest() = 0;
};

} // namespace velmora::devices
