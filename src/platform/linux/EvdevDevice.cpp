#include "platform/linux/EvdevDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace velmora::devices {
namespace {

template <std::size_t Count>
void readCodes(const libevdev* device, unsigned int type, std::bitset<Count>& codes) {
    if (!libevdev_has_event_type(device, type)) {
        return;
    }
    for (unsigned int code = 0; code < Count; ++code) {
        if (libevdev_has_event_code(device, type, code)) {
            codes.set(code);
        }
    }
}

DeviceInfo describe(const libevdev* device, std::string node) {
    DeviceInfo info;
    const char* name = libevdev_get_name(device);
    info.name = name != nullptr ? name : "";
    info.node = std::move(node);
    info.id.bustype = static_cast<std::uint16_t>(libevdev_get_id_bustype(device));
    info.id.vendor = static_cast<std::uint16_t>(libevdev_get_id_vendor(device));
    info.id.product = static_cast<std::uint16_t>(libevdev_get_id_product(device));
    info.id.version = static_cast<std::uint16_t>(libevdev_get_id_version(device));
    readCodes(device, EV_KEY, info.keys);
    readCodes(device, EV_REL, info.relative);
    readCodes(device, EV_MSC, info.misc);
    readCodes(device, EV_SW, info.switches);
    readCodes(device, EV_LED, info.leds);
    for (unsigned int code = 0; code < ABS_CNT; ++code) {
        if (const input_absinfo* axis = libevdev_get_abs_info(device, code)) {
            info.absolute.push_back({static_cast<std::uint16_t>(code), *axis});
        }
    }
    for (unsigned int property = 0; property < INPUT_PROP_CNT; ++property) {
        if (libevdev_has_property(device, property)) {
            info.properties.set(property);
        }
    }
    return info;
}

timeval monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return {now.tv_sec, static_cast<suseconds_t>(now.tv_nsec / 1000)};
}

std::chrono::nanoseconds stampOf(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

bool isEarlier(const timeval& left, const timeval& right) {
    return left.tv_sec != right.tv_sec ? left.tv_sec < right.tv_sec : left.tv_usec < right.tv_usec;
}

} // namespace

std::unique_ptr<EvdevDevice> EvdevDevice::open(const std::string& node) {
    int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        return nullptr;
    }
    libevdev* device = nullptr;
    if (libevdev_new_from_fd(fd, &device) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Stamps on the clock the grab's own moment is taken from, which is also the steady clock
    // the rest of Velmora measures time on (libevdev sets it with EVIOCSCLOCKID).
    libevdev_set_clock_id(device, CLOCK_MONOTONIC);
    return std::unique_ptr<EvdevDevice>(new EvdevDevice(fd, device, node));
}

EvdevDevice::EvdevDevice(int fd, libevdev* device, std::string node)
    : m_fd(fd)
    , m_device(device)
    , m_info(describe(device, std::move(node))) {}

EvdevDevice::~EvdevDevice() {
    libevdev_free(m_device);
    ::close(m_fd); // also ends a grab
}

InputDevice::Next EvdevDevice::next() {
    for (;;) {
        input_event event{};
        const unsigned int flag = m_resyncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        const int status = libevdev_next_event(m_device, flag, &event);
        if (status == -EAGAIN) {
            if (!m_resyncing) {
                return {Read::nothingMore, {}};
            }
            m_resyncing = false; // in step again: go on with what came since
            continue;
        }
        if (status == LIBEVDEV_READ_STATUS_SYNC && !m_resyncing) {
            m_resyncing = true; // this one is SYN_DROPPED itself
            continue;
        }
        if (status != LIBEVDEV_READ_STATUS_SUCCESS && status != LIBEVDEV_READ_STATUS_SYNC) {
            return {Read::gone, {}};
        }
        return {Read::event,
                {event.type, event.code, event.value},
                m_grabbed && isEarlier(event.time, m_grabbedSince),
                stampOf(event.time)};
    }
}

bool EvdevDevice::setGrabbed(bool grabbed) {
    // Taken before the grab begins: what is stamped earlier went to every reader.
    const timeval since = monotonicNow();
    if (libevdev_grab(m_device, grabbed ? LIBEVDEV_GRAB : LIBEVDEV_UNGRAB) != 0) {
        return false;
    }
    m_grabbed = grabbed;
    m_grabbedSince = since;
    return true;
}

std::vector<int> EvdevDevice::keysDown() const {
    std::vector<int> down;
    for (int code = 0; code < KEY_CNT; ++code) {
        if (m_info.keys.test(static_cast<std::size_t>(code)) &&
            libevdev_get_event_value(m_device, EV_KEY, static_cast<unsigned int>(code)) != 0) {
            down.push_back(code);
        }
    }
    return down;
}

void EvdevDevice::setLed(int code, bool on) {
    if (code >= 0 && code < LED_CNT && m_info.leds.test(static_cast<std::size_t>(code))) {
        libevdev_kernel_set_led_value(m_device, static_cast<unsigned int>(code),
                                      on ? LIBEVDEV_LED_ON : LIBEVDEV_LED_OFF);
    }
}

} // namespace velmora::devices
