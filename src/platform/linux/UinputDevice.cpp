#include "platform/linux/UinputDevice.h"

#include "platform/linux/DeviceSelection.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace velmora::devices {
namespace {

// The keyboard keys among the kernel's codes: everything below the first button, and the codes
// from KEY_OK up, without the buttons placed among them.
bool isKeyboardKey(int code) {
    return code > KEY_RESERVED && code < KEY_CNT && !isButton(code);
}

struct Template {
    libevdev* device = libevdev_new();
    Template() = default;
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;
    ~Template() { libevdev_free(device); }
};

libevdev_uinput* create(const Template& description) {
    libevdev_uinput* device = nullptr;
    if (description.device == nullptr ||
        libevdev_uinput_create_from_device(description.device, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                           &device) != 0) {
        return nullptr;
    }
    return device;
}

} // namespace

std::unique_ptr<UinputDevice> UinputDevice::createKeyboard(const std::string& name) {
    Template description;
    if (description.device == nullptr) {
        return nullptr;
    }
    libevdev_set_name(description.device, name.c_str());
    libevdev_set_id_bustype(description.device, BUS_VIRTUAL);
    libevdev_enable_event_type(description.device, EV_KEY);
    for (int code = 0; code < KEY_CNT; ++code) {
        if (isKeyboardKey(code)) {
            libevdev_enable_event_code(description.device, EV_KEY, static_cast<unsigned>(code),
                                       nullptr);
        }
    }
    for (const unsigned led : {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA}) {
        libevdev_enable_event_code(description.device, EV_LED, led, nullptr);
    }
    libevdev_uinput* device = create(description);
    return device != nullptr ? std::unique_ptr<UinputDevice>(new UinputDevice(device, true))
                             : nullptr;
}

std::unique_ptr<UinputDevice> UinputDevice::createPassThrough(const DeviceInfo& info) {
    Template description;
    if (description.device == nullptr) {
        return nullptr;
    }
    libevdev* d = description.device;
    libevdev_set_name(d, passThroughName(info.name).c_str());
    // The original's identity, so that the desktop applies the same quirks (touchpads).
    libevdev_set_id_bustype(d, info.id.bustype);
    libevdev_set_id_vendor(d, info.id.vendor);
    libevdev_set_id_product(d, info.id.product);
    libevdev_set_id_version(d, info.id.version);
    for (int code = 0; code < KEY_CNT; ++code) {
        if (isButton(code) && info.hasKey(code)) {
            libevdev_enable_event_code(d, EV_KEY, static_cast<unsigned>(code), nullptr);
        }
    }
    for (unsigned code = 0; code < REL_CNT; ++code) {
        if (info.relative.test(code)) {
            libevdev_enable_event_code(d, EV_REL, code, nullptr);
        }
    }
    for (const AbsoluteAxis& axis : info.absolute) {
        libevdev_enable_event_code(d, EV_ABS, axis.code, &axis.info);
    }
    for (unsigned code = 0; code < MSC_CNT; ++code) {
        if (info.misc.test(code) && code != MSC_SCAN) {
            libevdev_enable_event_code(d, EV_MSC, code, nullptr);
        }
    }
    for (unsigned code = 0; code < SW_CNT; ++code) {
        if (info.switches.test(code)) {
            libevdev_enable_event_code(d, EV_SW, code, nullptr);
        }
    }
    for (unsigned property = 0; property < INPUT_PROP_CNT; ++property) {
        if (info.properties.test(property)) {
            libevdev_enable_property(d, property);
        }
    }
    libevdev_uinput* device = create(description);
    return device != nullptr ? std::unique_ptr<UinputDevice>(new UinputDevice(device, false))
                             : nullptr;
}

UinputDevice::UinputDevice(libevdev_uinput* device, bool requests)
    : m_device(device)
    , m_fd(libevdev_uinput_get_fd(device))
    , m_requests(requests) {
    if (const char* node = libevdev_uinput_get_devnode(device)) {
        m_node = node;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

UinputDevice::~UinputDevice() {
    libevdev_uinput_destroy(m_device); // the kernel releases whatever the device still holds
}

void UinputDevice::writeFrame(std::span<const InputEvent> events) {
    // One write for the whole frame (uinput takes any number of events at once), where writing
    // them one by one would cost a system call each on the path of every key.
    std::vector<input_event> frame;
    frame.reserve(events.size() + 1);
    for (const InputEvent& event : events) {
        frame.push_back({{}, event.type, event.code, event.value});
    }
    frame.push_back({{}, EV_SYN, SYN_REPORT, 0});
    [[maybe_unused]] const auto written =
        ::write(m_fd, frame.data(), frame.size() * sizeof(input_event));
}

std::optional<InputEvent> UinputDevice::nextRequest() {
    input_event event{};
    while (::read(m_fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
        if (event.type == EV_LED) {
            return InputEvent{event.type, event.code, event.value};
        }
    }
    return std::nullopt;
}

} // namespace velmora::devices
