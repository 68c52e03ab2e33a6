#pragma once

#include "Deadline.h"
#include "InputEvent.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct libevdev;

namespace velmora::kerneltest {

// One open /dev/input/eventN, read through libevdev: a reader as any other program would be.
// Each object is its own open file, so each is its own reader (and its own grab) to the kernel.
class EventNode {
public:
    // Null, with the reason in `error`, when the node cannot be opened.
    static std::unique_ptr<EventNode> open(const std::string& path, std::string& error);
    ~EventNode();
    EventNode(const EventNode&) = delete;
    EventNode& operator=(const EventNode&) = delete;

    // EVIOCGRAB: 0, or the negative errno (-EBUSY while another reader holds the grab).
    int grab();
    int ungrab();

    // Reads until `count` events have come or the deadline passes, and returns what came.
    std::vector<InputEvent> read(std::size_t count, Deadline deadline);

    // What has arrived already, without waiting. The kernel queues a report for every reader
    // before the write that ends it returns, so after such a write this is all of it that this
    // reader will ever get.
    std::vector<InputEvent> pending();

    // Whether the key is down: as the kernel told when the node was opened, updated by every
    // event read since.
    bool isKeyDown(unsigned code) const;

    // Whether the device went away (a read met ENODEV).
    bool gone() const { return m_gone; }

    std::string deviceName() const;

private:
    EventNode(int fd, libevdev* device);
    // Moves every queued event into `events`, up to `count`.
    void drain(std::vector<InputEvent>& events, std::size_t count);

    int m_fd;
    libevdev* m_device;
    bool m_gone = false;
};

} // namespace velmora::kerneltest
