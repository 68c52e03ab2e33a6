#pragma once

#include "platform/linux/DeviceSystem.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

using devices::DeviceInfo;
using devices::InputEvent;

// What a fake device's capabilities are made of.
DeviceInfo keyboardInfo(const std::string& name);         // every key up to F24, the three LEDs
DeviceInfo mediaKeysInfo(const std::string& name);        // a consumer-control device
DeviceInfo mouseInfo(const std::string& name);            // motion, wheel and three buttons
DeviceInfo touchpadKeyboardInfo(const std::string& name); // a keyboard and a mouse in one
DeviceInfo gamePadInfo(const std::string& name);          // sticks, buttons and a volume key

// Everything the fakes did to devices, in order, across all of them: "grab NODE", "ungrab NODE",
// "frame NAME: KEY_B 0 ...". Shows what happened before what.
class OperationLog {
public:
    void add(std::string entry);
    std::vector<std::string> entries() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// One plugged-in fake device: the test writes its hardware's events into a pipe, the session
// reads them from the other end, as from a node.
class FakeDevice {
public:
    FakeDevice(DeviceInfo info, OperationLog& log);
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    const DeviceInfo& info() const { return m_info; }
    // The events, then SYN_REPORT, as one report of the hardware.
    void send(const std::vector<InputEvent>& events);
    // The same, stamped with that time, as the kernel stamps every event.
    void sendAt(std::chrono::nanoseconds time, const std::vector<InputEvent>& events);
    void press(int code) { send({{EV_KEY, static_cast<std::uint16_t>(code), 1}}); }
    void release(int code) { send({{EV_KEY, static_cast<std::uint16_t>(code), 0}}); }
    void repeat(int code) { send({{EV_KEY, static_cast<std::uint16_t>(code), 2}}); }
    // The wire is cut: reads end as a removed device's do.
    void cut();
    bool isCut() const { return m_pipe[1] < 0; }
    // Sent in the moment the next grab begins: after the reader last looked, before the grab
    // holds, so that every reader gets it.
    void sendAsTheGrabBegins(const std::vector<InputEvent>& events);

    bool isGrabbed() const { return m_grabbed; }
    // How many of the session's handles on it are open now.
    int openCount() const { return m_opens; }
    void countOpen(int change) { m_opens += change; }
    std::map<int, bool> leds() const;
    void setReadable(bool readable) { m_readable = readable; }
    bool isReadable() const { return m_readable; }

    // What travels through the pipe: the event, and the grab it was sent under (0: none).
    struct Wire {
        InputEvent event;
        std::uint64_t grab = 0;
        // One clock for every fake device, as the kernel's: each report a moment of its own
        // unless the test gives the time.
        std::chrono::nanoseconds time{0};
    };

    // The reading end's side.
    int readFd() const { return m_pipe[0]; }
    std::uint64_t currentGrab() const { return m_grabbed ? m_grab.load() : 0; }
    void setGrabbed(bool grabbed);
    void setLed(int code, bool on);

private:
    void write(const std::vector<InputEvent>& events, std::uint64_t grab,
               std::chrono::nanoseconds time = {});

    DeviceInfo m_info;
    OperationLog& m_log;
    int m_pipe[2] = {-1, -1};
    std::atomic<bool> m_grabbed = false;
    std::atomic<std::uint64_t> m_grab = 0; // counts the grabs
    std::atomic<bool> m_readable = true;
    std::atomic<int> m_opens = 0;
    std::vector<InputEvent> m_asTheGrabBegins;
    mutable std::mutex m_mutex;
    std::map<int, bool> m_leds;
};

// One device of Velmora's own: what it was told to write, and the LED requests a test makes.
class FakeOutput {
public:
    FakeOutput(std::string name, std::string node, OperationLog& log);
    ~FakeOutput();
    FakeOutput(const FakeOutput&) = delete;
    FakeOutput& operator=(const FakeOutput&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& node() const { return m_node; }
    std::vector<std::vector<InputEvent>> frames() const;
    // The frames written, as "KEY_B 1" words joined by spaces, one string per frame.
    std::vector<std::string> frameTexts() const;
    // The desktop sets an LED on it.
    void requestLed(int code, bool on);
    // The session has not destroyed it yet.
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    // The writing side.
    void write(std::vector<InputEvent> frame);
    int requestFd() const { return m_requests[0]; }

private:
    std::string m_name;
    std::string m_node;
    OperationLog& m_log;
    int m_requests[2] = {-1, -1};
    std::atomic<bool> m_open = false;
    mutable std::mutex m_mutex;
    std::vector<std::vector<InputEvent>> m_frames;
};

// The machine as the session sees it: nodes that come and go, uinput that works or not.
class FakeDeviceSystem : public devices::DeviceSystem {
public:
    FakeDeviceSystem();
    ~FakeDeviceSystem() override;

    // A new node with the device behind it; the watcher is told.
    std::shared_ptr<FakeDevice> plug(DeviceInfo info);
    // The node goes and the device's wire is cut; the watcher is told.
    void unplug(const std::shared_ptr<FakeDevice>& device);
    // The device goes and a new one takes its node at once, as a suspend may leave it.
    std::shared_ptr<FakeDevice> replace(const std::shared_ptr<FakeDevice>& gone, DeviceInfo info);
    void setUinputWorks(bool works) { m_uinputWorks = works; }
    void setPassThroughWorks(bool works) { m_passThroughWorks = works; }
    void announceChange() const;

    // The virtual keyboard, once made, and each pass-through by the name it was given.
    std::shared_ptr<FakeOutput> keyboard() const;
    std::shared_ptr<FakeOutput> passThrough(const std::string& name) const;
    int passThroughRequests() const { return m_passThroughRequests; }
    OperationLog& log() { return m_log; }
    const OperationLog& log() const { return m_log; }

    std::vector<std::string> listNodes() override;
    std::unique_ptr<devices::InputDevice> open(const std::string& node) override;
    std::unique_ptr<devices::OutputDevice> createKeyboard(const std::string& name) override;
    std::unique_ptr<devices::OutputDevice> createPassThrough(const DeviceInfo& device) override;
    int changesFd() const override { return m_changes[0]; }
    void takeChanges() override;

private:
    std::string nextNode();
    std::shared_ptr<FakeOutput> makeOutput(const std::string& name);

    OperationLog m_log;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<FakeDevice>> m_nodes;
    std::shared_ptr<FakeOutput> m_keyboard;
    std::map<std::string, std::shared_ptr<FakeOutput>> m_passThroughs;
    int m_nextNumber = 0;
    int m_changes[2] = {-1, -1};
    std::atomic<bool> m_uinputWorks = true;
    std::atomic<bool> m_passThroughWorks = true;
    std::atomic<int> m_passThroughRequests = 0;
};

// "KEY_B 1": an event as the fakes log it (key codes by their kernel names, where known).
std::string describe(const InputEvent& event);

} // namespace velmora::test
