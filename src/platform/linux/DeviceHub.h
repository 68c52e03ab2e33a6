#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/linux/DeviceSelection.h"
#include "platform/linux/DeviceSystem.h"
#include "platform/linux/EmergencyChord.h"
#include "platform/linux/FileWatcher.h"
#include "platform/linux/HubDevice.h"
#include "platform/linux/VirtualKeyboard.h"
#include "platform/sim/HidLayer.h"
#include "platform/sim/Keyboard.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::devices {

// The hardware end of the device session: the keyboards and media-key devices of the machine,
// their grabs, and the road of their keys into the HID layer and the keyboard model. What a
// grabbed device sends besides keys goes out unchanged through a pass-through device of its own.
//
// It runs on one thread (the device reader's) and never waits; what it tells goes to `Events`.
class DeviceHub {
public:
    struct Events {
        // A model event of a grabbed device, for the taps. A release the model makes nothing of
        // (Caps Lock's) comes with an event of type 0: it reaches no tap, only the end that lets
        // go of what the key's press put down.
        std::function<void(const platform::KeyEventRecord& event, KeySource source)> route;
        // A key of a grabbed device that no model knows, to pass as it came.
        std::function<void(int code, std::int32_t value)> routeRaw;
        // Before the virtual keyboard lets go of its keys: what was routed and is not answered
        // yet goes nowhere, or it would come after the releases.
        std::function<void()> dropUnanswered;
        // A keyboard joined after the first scan.
        std::function<void()> keyboardAdded;
        // The emergency chord: every key and every grab has been released.
        std::function<void()> interrupted;
        // A device was opened (its descriptor, to hold for the watchdog) or closed.
        std::function<void(std::uint64_t device, int fd)> opened;
        std::function<void(std::uint64_t device)> closed;
        // Whether the grabs were ended from outside (the watchdog, while the process was
        // stopped) since the last call. Asked before every event: the process may have been
        // stopped anywhere, and what was typed meanwhile reached everyone already.
        std::function<bool()> grabsLost;
        // A line for the log: a device grabbed or given back (by name), a grab or a pass-through
        // that failed, events the kernel dropped. Never a key.
        std::function<void(std::string line)> said;
    };

    DeviceHub(DeviceSystem& system, VirtualKeyboard& output,
              std::optional<std::filesystem::path> hidStateFile, Events events);
    ~DeviceHub();
    DeviceHub(const DeviceHub&) = delete;
    DeviceHub& operator=(const DeviceHub&) = delete;

    // Opens the nodes that are new (or could not be opened before), drops those that went.
    void rescan();
    bool hasDevices() const { return !m_devices.empty(); }
    // The keyboards can be read: a device of the machine was opened at the last scan, or there
    // was none to open (no keyboard yet is no missing permission).
    bool canRead() const { return hasDevices() || m_readAny || m_foreignNodes == 0; }
    struct Watch {
        int fd;
        std::uint64_t device;
    };
    // Fills `into` with every device to read (its old contents go, its room is kept).
    void watches(std::vector<Watch>& into) const;
    // Reads what the devices have now, in the order the kernel took the reports across them; a
    // device that went away is dropped.
    void read(std::span<const std::uint64_t> devices);
    void read(std::uint64_t device) { read(std::span(&device, 1)); }

    // Grabs follow: each device is grabbed once none of its keys is down; without, every key the
    // virtual keyboard holds goes up, then every grab ends.
    void setGrabWanted(bool wanted);
    // After the chord the hub grabs nothing until its owner has taken note.
    bool isInterrupted() const { return m_interrupted; }
    void acknowledgeInterruption(bool grabWanted);
    // The process is about to stop, or was stopped and had its grabs ended from outside: every
    // key the virtual keyboard holds goes up and every grab ends, as without the grab wanted;
    // grabAgain takes them again as wanted before.
    void giveBack() { releaseAndUngrabAll(); }
    void grabAgain() { setGrabWanted(m_wanted); }
    // Gives back and grabs again when the grabs were ended from outside.
    void noticeGrabsLost();
    // Readable when the HID layer's state file may have changed (-1: the layer looks before every
    // key instead); taking the changes reads it again. Taken before the keys that came with them.
    int hidStateFd() const { return m_hidWatch ? m_hidWatch->fd() : -1; }
    void takeHidStateChanges();
    // The LEDs the desktop set on the virtual keyboard, onto the keyboards (those that join later
    // get them too).
    void mirrorLedRequests();
    // Every key the virtual keyboard holds, then every button and grab.
    void releaseEverything();

    // What tests look at.
    std::vector<std::string> grabbedNodes() const;
    std::vector<std::string> nodes() const;

private:
    void add(std::unique_ptr<InputDevice> input);
    void drop(std::size_t index);
    HubDevice* find(std::uint64_t id);
    // Reads what the device has queued; false when it went away (it is dropped).
    bool readQueued(std::uint64_t id);
    // The reports of the devices, oldest first.
    void readInOrder(std::span<const std::uint64_t> ids);
    enum class Step { more, nothingMore, gone };
    InputDevice::Next takeNext(HubDevice& device);
    Step consume(HubDevice& device, const InputDevice::Next& next);
    // `ours`: sent while the device's grab held, so nobody else had it.
    void handle(HubDevice& device, const InputEvent& event, bool ours);
    void handleKey(HubDevice& device, int code, std::int32_t value, bool ours);
    void toModel(int code, std::int32_t value);
    // The device's key changes what the model is told: a press of a key another device holds
    // already, a release while another still holds it, and a repeat of a key that is up change
    // nothing for it. False when the model is not told.
    bool holdersChange(HubDevice& device, int code, std::int32_t value);
    void tryGrab(std::uint64_t id);
    void releaseAndUngrabAll();
    void interrupt();
    void applyLeds(InputDevice& device) const;
    // The nodes of the devices made here (the virtual keyboard, the pass-throughs): the session
    // knows its own devices by these, never by a name anyone could give a device.
    std::vector<std::string> ownNodes() const;
    void say(std::string line) const;

    DeviceSystem& m_system;
    VirtualKeyboard& m_output;
    Events m_events;
    std::unique_ptr<FileWatcher> m_hidWatch;
    sim::HidLayer m_hid;
    sim::Keyboard m_keyboard;
    EmergencyChord m_chord;
    std::vector<int> m_mediaKeyCodes;
    std::vector<HubDevice> m_devices;
    std::uint64_t m_nextId = 1;
    bool m_scanned = false;
    bool m_readAny = false;         // a node other than Velmora's own was opened
    std::size_t m_foreignNodes = 0; // nodes other than Velmora's own at the last scan
    bool m_wanted = false;
    bool m_interrupted = false;
    bool m_fromGrabbed = false; // the key being read comes from a grabbed device
    KeySource m_source;         // the physical key being read
    bool m_modelSpoke = false;  // the model made an event of it
    // How many devices hold each key: it is down for the model while any of them holds it.
    std::array<std::uint8_t, KEY_CNT> m_holders{};
    std::vector<std::uint64_t> m_allIds; // kept between reads: no allocation on a key's way
    bool m_grabAgain = false;            // the grabs were lost while reading: taken again after
    // The time stamp its device gave the key being read.
    std::chrono::nanoseconds m_eventTime{0};
    std::bitset<LED_CNT> m_leds;
    std::bitset<LED_CNT> m_ledsKnown; // what the desktop has set since we began
};

} // namespace velmora::devices
