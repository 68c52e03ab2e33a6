#include "EventNode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace velmora::kerneltest {

std::unique_ptr<EventNode> EventNode::open(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    libevdev* device = nullptr;
    const int made = libevdev_new_from_fd(fd, &device);
    if (made != 0) {
        error = "libevdev cannot read " + path + ": " + std::strerror(-made);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<EventNode>(new EventNode(fd, device));
}

EventNode::EventNode(int fd, libevdev* device)
    : m_fd(fd)
    , m_device(device) {}

EventNode::~EventNode() {
    libevdev_free(m_device);
    ::close(m_fd);
}

int EventNode::grab() {
    return libevdev_grab(m_device, LIBEVDEV_GRAB);
}

int EventNode::ungrab() {
    return libevdev_grab(m_device, LIBEVDEV_UNGRAB);
}

std::vector<InputEvent> EventNode::read(std::size_t count, Deadline deadline) {
    std::vector<InputEvent> events;
    drain(events, count);
    while (events.size() < count && !m_gone && !deadline.passed()) {
        pollfd ready{.fd = m_fd, .events = POLLIN};
        if (::poll(&ready, 1, deadline.remainingMilliseconds()) < 0 && errno != EINTR) {
            break;
        }
        drain(events, count);
    }
    return events;
}

std::vector<InputEvent> EventNode::pending() {
    std::vector<InputEvent> events;
    drain(events, std::numeric_limits<std::size_t>::max());
    return events;
}

void EventNode::drain(std::vector<InputEvent>& events, std::size_t count) {
    while (events.size() < count) {
        input_event event{};
        const int status = libevdev_next_event(m_device, LIBEVDEV_READ_FLAG_NORMAL, &event);
        if (status == -ENODEV) {
            m_gone = true;
        }
        // A SYN_DROPPED (status SYNC) is kept as it came: a test that overflows the queue
        // should see it, not a repaired stream.
        if (status != LIBEVDEV_READ_STATUS_SUCCESS && status != LIBEVDEV_READ_STATUS_SYNC) {
            return;
        }
        events.push_back({event.type, event.code, event.value});
    }
}

bool EventNode::isKeyDown(unsigned code) const {
    return libevdev_get_event_value(m_device, EV_KEY, code) != 0;
}

std::string EventNode::deviceName() const {
    const char* name = libevdev_get_name(m_device);
    return name != nullptr ? name : "";
}

} // namespace velmora::kerneltest
