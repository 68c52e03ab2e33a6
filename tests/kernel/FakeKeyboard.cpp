#include "FakeKeyboard.h"

#include "Deadline.h"
#include "EventNodeLookup.h"

#include <cstring>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <utility>

namespace velmora::kerneltest {

namespace {

libevdev* describeDevice(const FakeKeyboardShape& shape) {
    libevdev* device = libevdev_new();
    libevdev_set_name(device, shape.name.c_str());
    libevdev_set_id_bustype(device, BUS_USB);
    libevdev_set_id_vendor(device, shape.vendor);
    libevdev_set_id_product(device, shape.product);
    libevdev_enable_event_type(device, EV_KEY);
    for (const unsigned code : shape.keys) {
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    }
    if (shape.leds) {
        for (const unsigned led : {LED_NUML, LED_CAPSL, LED_SCROLLL}) {
            libevdev_enable_event_code(device, EV_LED, led, nullptr);
        }
    }
    if (shape.autorepeat) {
        libevdev_enable_event_type(device, EV_REP);
    }
    return device;
}

} // namespace

std::vector<unsigned> FakeKeyboardShape::fullKeyboard() {
    std::vector<unsigned> keys;
    for (unsigned code = KEY_ESC; code <= KEY_MICMUTE; ++code) {
        keys.push_back(code);
    }
    return keys;
}

std::unique_ptr<FakeKeyboard> FakeKeyboard::create(const FakeKeyboardShape& shape,
                                                   std::string& error) {
    libevdev* device = describeDevice(shape);
    libevdev_uinput* uinput = nullptr;
    const int created =
        libevdev_uinput_create_from_device(device, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
    if (created != 0) {
        error = "cannot create the uinput device: " + std::string(std::strerror(-created));
        libevdev_free(device);
        return nullptr;
    }
    const char* node = libevdev_uinput_get_devnode(uinput);
    // devtmpfs makes the node while the device registers; waiting costs nothing when it is there.
    if (node == nullptr || !waitForNode(node, patiently())) {
        error = "the uinput device got no /dev/input node (is devtmpfs mounted on /dev?)";
        libevdev_uinput_destroy(uinput);
        libevdev_free(device);
        return nullptr;
    }
    return std::unique_ptr<FakeKeyboard>(new FakeKeyboard(device, uinput, shape.name, node));
}

FakeKeyboard::FakeKeyboard(libevdev* device, libevdev_uinput* uinput, std::string name,
                           std::string node)
    : m_device(device)
    , m_uinput(uinput)
    , m_name(std::move(name))
    , m_node(std::move(node)) {}

FakeKeyboard::~FakeKeyboard() {
    libevdev_uinput_destroy(m_uinput);
    libevdev_free(m_device);
}

bool FakeKeyboard::write(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
        if (libevdev_uinput_write_event(m_uinput, event.type, event.code, event.value) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace velmora::kerneltest
