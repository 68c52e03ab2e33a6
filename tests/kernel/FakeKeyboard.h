#pragma once

#include "InputEvent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libevdev;
struct libevdev_uinput;

namespace velmora::kerneltest {

// What the kernel is told about a fake keyboard.
struct FakeKeyboardShape {
    std::string name = "Velmora Test Keyboard";
    std::uint16_t vendor = 0x1209; // an arbitrary USB id
    std::uint16_t product = 0x0001;
    std::vector<unsigned> keys = fullKeyboard();
    bool leds = true; // Num, Caps and Scroll Lock, as a real keyboard has
    // Off by default: with it the kernel repeats a held key on a timer of its own, which makes
    // what a reader gets depend on how long the test takes.
    bool autorepeat = false;

    // Every key code from Escape to the microphone mute key.
    static std::vector<unsigned> fullKeyboard();
};

// A hardware keyboard as the kernel sees one, made through uinput: a new input device with a
// /dev/input/eventN node of its own, which a test types on. It goes away with the object.
class FakeKeyboard {
public:
    // Null, with the reason in `error`, when /dev/uinput cannot make the device.
    static std::unique_ptr<FakeKeyboard> create(const FakeKeyboardShape& shape, std::string& error);
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    const std::string& name() const { return m_name; }
    // The device's /dev/input/eventN; it exists when create() returns.
    const std::string& node() const { return m_node; }

    // Sends the events as the keyboard's hardware would; false when the kernel refuses one.
    bool write(const std::vector<InputEvent>& events);
    bool press(unsigned code) { return write(keyReport(code, 1)); }
    bool release(unsigned code) { return write(keyReport(code, 0)); }
    bool stroke(unsigned code) { return write(keyStroke(code)); }

private:
    FakeKeyboard(libevdev* device, libevdev_uinput* uinput, std::string name, std::string node);

    libevdev* m_device;
    libevdev_uinput* m_uinput;
    std::string m_name;
    std::string m_node;
};

} // namespace velmora::kerneltest
