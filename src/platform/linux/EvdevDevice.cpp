#include "platform/linux/EvdevDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <optional>
#include <sys/ioctl.h>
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
    bool dropped = false;
    for (;;) {
        input_event event{};
        const unsigned int flag = m_resyncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        const int status = libevdev_next_event(m_device, flag, &event);
        if (status == -EAGAIN) {
            if (!m_resyncing) {
                return {Read::nothingMore, {}, false, dropped};
            }
            m_resyncing = false; // in step again: go on with what came since
            continue;
        }
        if (status == LIBEVDEV_READ_STATUS_SYNC && !m_resyncing) {
            m_resyncing = true; // this one is SYN_DROPPED itself
            dropped = true;
            continue;
        }
        if (status != LIBEVDEV_READ_STATUS_SUCCESS && status != LIBEVDEV_READ_STATUS_SYNC) {
            return {Read::gone, {}};
        }
        return {Read::event,
                {event.type, event.code, event.value},
                m_grabbed && wentToAll(event),
                dropped,
                stampOf(event.time)};
    }
}

// A reader of the node's own, opened before a grab and read after it: what it got went to every
// reader, the rest of what the grab's holder reads went to it alone. The kernel stamps one event
// once for all its readers, so the stamps tell which is which.
class GrabWitness {
public:
    explicit GrabWitness(const std::string& node)
        : m_fd(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_fd >= 0 && ::ioctl(m_fd, EVIOCSCLOCKID, &clockId) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~GrabWitness() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    GrabWitness(const GrabWitness&) = delete;
    GrabWitness& operator=(const GrabWitness&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The stamp of the last event it got; none when it got nothing.
    std::optional<timeval> lastSeen() const {
        std::optional<timeval> last;
        input_event events[64];
        ssize_t got = 0;
        while ((got = ::read(m_fd, events, sizeof events)) > 0) {
            last = events[static_cast<std::size_t>(got) / sizeof(input_event) - 1].time;
        }
        return last;
    }

private:
    static constexpr int clockId = CLOCK_MONOTONIC;
    int m_fd;
};

bool EvdevDevice::wentToAll(const input_event& event) const {
    if (isEarlier(event.time, m_grabbedSince)) {
        return true;
    }
    // Stamped in the moment the grab began: the witness knows whether the others had it.
    return m_sharedUntil && !isEarlier(*m_sharedUntil, event.time);
}

bool EvdevDevice::setGrabbed(bool grabbed) {
    const GrabWitness witness(grabbed ? m_info.node : std::string());
    // Taken before the grab begins: what is stamped earlier went to every reader.
    const timeval since = monotonicNow();
    // Straight to the kernel, not through libevdev, which remembers the grab it asked for: the
    // watchdog may have ended it through the same open file meanwhile.
    if (::ioctl(m_fd, EVIOCGRAB, grabbed ? 1 : 0) != 0 && grabbed) {
        return false;
    }
    m_grabbed = grabbed;
    m_grabbedSince = since;
    m_sharedUntil.reset();
    if (grabbed && witness.isOpen()) {
        m_sharedUntil = witness.lastSeen().value_or(timeval{});
    }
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

bool EvdevDevice::isGone() const {
    int version = 0;
    return ::ioctl(m_fd, EVIOCGVERSION, &version) != 0 && errno == ENODEV;
}

void EvdevDevice::setLed(int code, bool on) {
    if (code >= 0 && code < LED_CNT && m_info.leds.test(static_cast<std::size_t>(code))) {
        libevdev_kernel_set_led_value(m_device, static_cast<unsigned int>(code),
                                      on ? LIBEVDEV_LED_ON : LIBEVDEV_LED_OFF);
    }
}

} // namespace velmora::devices
