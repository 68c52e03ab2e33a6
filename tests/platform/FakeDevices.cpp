#include "FakeDevices.h"

#include <algorithm>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <set>
#include <unistd.h>
#include <utility>

namespace velmora::test {
namespace {

DeviceInfo named(const std::string& name) {
    DeviceInfo info;
    info.name = name;
    info.id = {BUS_USB, 0x1209, 0x0001, 1};
    return info;
}

void addKeys(DeviceInfo& info, int first, int last) {
    for (int code = first; code <= last; ++code) {
        info.keys.set(static_cast<std::size_t>(code));
    }
}

void addMouse(DeviceInfo& info) {
    info.relative.set(REL_X).set(REL_Y).set(REL_WHEEL);
    info.keys.set(BTN_LEFT).set(BTN_RIGHT).set(BTN_MIDDLE);
}

// The session's end of a fake device: reads the pipe and keeps the key state, as libevdev does.
class FakeInputDevice : public devices::InputDevice {
public:
    explicit FakeInputDevice(std::shared_ptr<FakeDevice> device)
        : m_device(std::move(device)) {
        m_device->countOpen(1);
    }
    ~FakeInputDevice() override { m_device->countOpen(-1); }
    FakeInputDevice(const FakeInputDevice&) = delete;
    FakeInputDevice& operator=(const FakeInputDevice&) = delete;

    const DeviceInfo& info() const override { return m_device->info(); }
    int fd() const override { return m_device->readFd(); }

    Next next() override {
        FakeDevice::Wire wire;
        const ssize_t length = ::read(m_device->readFd(), &wire, sizeof wire);
        if (length == 0) {
            return {Read::gone, {}};
        }
        if (length != static_cast<ssize_t>(sizeof wire)) {
            return {Read::nothingMore, {}};
        }
        const InputEvent& event = wire.event;
        if (event.type == EV_KEY) {
            event.value == 0 ? void(m_down.erase(event.code)) : void(m_down.insert(event.code));
        }
        const std::uint64_t grab = m_device->currentGrab();
        return {Read::event, event, grab != 0 && wire.grab != grab, false, wire.time};
    }

    bool setGrabbed(bool grabbed) override {
        m_device->setGrabbed(grabbed);
        return true;
    }

    std::vector<int> keysDown() const override { return {m_down.begin(), m_down.end()}; }
    bool isGone() const override { return m_device->isCut(); }
    void setLed(int code, bool on) override { m_device->setLed(code, on); }

private:
    std::shared_ptr<FakeDevice> m_device;
    std::set<int> m_down;
};

class FakeOutputDevice : public devices::OutputDevice {
public:
    explicit FakeOutputDevice(std::shared_ptr<FakeOutput> output)
        : m_output(std::move(output)) {
        m_output->setOpen(true);
    }
    ~FakeOutputDevice() override { m_output->setOpen(false); }
    FakeOutputDevice(const FakeOutputDevice&) = delete;
    FakeOutputDevice& operator=(const FakeOutputDevice&) = delete;

    void writeFrame(std::span<const InputEvent> events) override {
        m_output->write({events.begin(), events.end()});
    }
    std::string node() const override { return m_output->node(); }
    int requestFd() const override { return m_output->requestFd(); }
    std::optional<InputEvent> nextRequest() override {
        InputEvent event;
        if (::read(m_output->requestFd(), &event, sizeof event) ==
            static_cast<ssize_t>(sizeof event)) {
            return event;
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<FakeOutput> m_output;
};

void openPipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        ends[0] = ends[1] = -1;
    }
}

void closePipe(int (&ends)[2]) {
    for (int& fd : ends) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace

DeviceInfo keyboardInfo(const std::string& name) {
    DeviceInfo info = named(name);
    addKeys(info, KEY_ESC, KEY_F24);
    info.leds.set(LED_NUML).set(LED_CAPSL).set(LED_SCROLLL);
    info.misc.set(MSC_SCAN);
    return info;
}

DeviceInfo mediaKeysInfo(const std::string& name) {
    DeviceInfo info = named(name);
    for (const int code : {KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_PLAYPAUSE, KEY_NEXTSONG,
                           KEY_PREVIOUSSONG, KEY_CALC}) {
        info.keys.set(static_cast<std::size_t>(code));
    }
    return info;
}

DeviceInfo mouseInfo(const std::string& name) {
    DeviceInfo info = named(name);
    addMouse(info);
    return info;
}

DeviceInfo gamePadInfo(const std::string& name) {
    DeviceInfo info = named(name);
    for (const int code : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_START, KEY_VOLUMEUP}) {
        info.keys.set(static_cast<std::size_t>(code));
    }
    for (const int code : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) {
        info.absolute.push_back({static_cast<std::uint16_t>(code), {0, -32768, 32767, 16, 128, 0}});
    }
    return info;
}

DeviceInfo touchpadKeyboardInfo(const std::string& name) {
    DeviceInfo info = keyboardInfo(name);
    addMouse(info);
    return info;
}

void OperationLog::add(std::string entry) {
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

std::vector<std::string> OperationLog::entries() const {
    const std::lock_guard lock(m_mutex);
    return m_entries;
}

FakeDevice::FakeDevice(DeviceInfo info, OperationLog& log)
    : m_info(std::move(info))
    , m_log(log) {
    openPipe(m_pipe);
}

FakeDevice::~FakeDevice() {
    closePipe(m_pipe);
}

void FakeDevice::send(const std::vector<InputEvent>& events) {
    write(events, currentGrab());
}

void FakeDevice::sendAt(std::chrono::nanoseconds time, const std::vector<InputEvent>& events) {
    write(events, currentGrab(), time);
}

void FakeDevice::sendAsTheGrabBegins(const std::vector<InputEvent>& events) {
    const std::lock_guard lock(m_mutex);
    m_asTheGrabBegins = events;
}

void FakeDevice::write(const std::vector<InputEvent>& events, std::uint64_t grab,
                       std::chrono::nanoseconds time) {
    std::vector<InputEvent> report = events;
    report.push_back({EV_SYN, SYN_REPORT, 0});
    static std::atomic<std::int64_t> clock = 1;
    const std::chrono::nanoseconds stamp =
        time != std::chrono::nanoseconds{} ? time : std::chrono::microseconds(clock++);
    for (const InputEvent& event : report) {
        const Wire wire{event, grab, stamp};
        [[maybe_unused]] const auto written = ::write(m_pipe[1], &wire, sizeof wire);
    }
}

void FakeDevice::cut() {
    if (m_pipe[1] >= 0) {
        ::close(m_pipe[1]);
        m_pipe[1] = -1;
    }
}

void FakeDevice::setGrabbed(bool grabbed) {
    std::vector<InputEvent> late;
    {
        const std::lock_guard lock(m_mutex);
        late = std::exchange(m_asTheGrabBegins, {});
    }
    if (grabbed && !late.empty()) {
        write(late, currentGrab());
    }
    if (grabbed) {
        ++m_grab;
    }
    m_grabbed = grabbed;
    m_log.add((grabbed ? "grab " : "ungrab ") + m_info.node);
}

void FakeDevice::setLed(int code, bool on) {
    const std::lock_guard lock(m_mutex);
    m_leds[code] = on;
}

std::map<int, bool> FakeDevice::leds() const {
    const std::lock_guard lock(m_mutex);
    return m_leds;
}

FakeOutput::FakeOutput(std::string name, std::string node, OperationLog& log)
    : m_name(std::move(name))
    , m_node(std::move(node))
    , m_log(log) {
    openPipe(m_requests);
}

FakeOutput::~FakeOutput() {
    closePipe(m_requests);
}

void FakeOutput::write(std::vector<InputEvent> frame) {
    std::string text;
    for (const InputEvent& event : frame) {
        text += (text.empty() ? "" : " ") + describe(event);
    }
    m_log.add("frame " + m_name + ": " + text);
    const std::lock_guard lock(m_mutex);
    m_frames.push_back(std::move(frame));
}

std::vector<std::vector<InputEvent>> FakeOutput::frames() const {
    const std::lock_guard lock(m_mutex);
    return m_frames;
}

std::vector<std::string> FakeOutput::frameTexts() const {
    std::vector<std::string> texts;
    for (const auto& frame : frames()) {
        std::string text;
        for (const InputEvent& event : frame) {
            text += (text.empty() ? "" : " ") + describe(event);
        }
        texts.push_back(text);
    }
    return texts;
}

void FakeOutput::requestLed(int code, bool on) {
    const InputEvent event{EV_LED, static_cast<std::uint16_t>(code), on ? 1 : 0};
    [[maybe_unused]] const auto written = ::write(m_requests[1], &event, sizeof event);
}

FakeDeviceSystem::FakeDeviceSystem() {
    openPipe(m_changes);
}

FakeDeviceSystem::~FakeDeviceSystem() {
    closePipe(m_changes);
}

std::string FakeDeviceSystem::nextNode() {
    return "/dev/input/event" + std::to_string(m_nextNumber++);
}

std::shared_ptr<FakeDevice> FakeDeviceSystem::plug(DeviceInfo info) {
    std::shared_ptr<FakeDevice> device;
    {
        const std::lock_guard lock(m_mutex);
        info.node = nextNode();
        device = std::make_shared<FakeDevice>(std::move(info), m_log);
        m_nodes[device->info().node] = device;
    }
    announceChange();
    return device;
}

void FakeDeviceSystem::unplug(const std::shared_ptr<FakeDevice>& device) {
    {
        const std::lock_guard lock(m_mutex);
        m_nodes.erase(device->info().node);
    }
    device->cut();
    announceChange();
}

std::shared_ptr<FakeDevice> FakeDeviceSystem::replace(const std::shared_ptr<FakeDevice>& gone,
                                                      DeviceInfo info) {
    std::shared_ptr<FakeDevice> device;
    {
        const std::lock_guard lock(m_mutex);
        info.node = gone->info().node;
        device = std::make_shared<FakeDevice>(std::move(info), m_log);
        m_nodes[device->info().node] = device;
    }
    gone->cut();
    announceChange();
    return device;
}

void FakeDeviceSystem::announceChange() const {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(m_changes[1], &byte, 1);
}

void FakeDeviceSystem::takeChanges() {
    char bytes[64];
    while (::read(m_changes[0], bytes, sizeof bytes) > 0) {
    }
}

std::shared_ptr<FakeOutput> FakeDeviceSystem::keyboard() const {
    const std::lock_guard lock(m_mutex);
    return m_keyboard;
}

std::shared_ptr<FakeOutput> FakeDeviceSystem::passThrough(const std::string& name) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_passThroughs.find(name);
    return found != m_passThroughs.end() ? found->second : nullptr;
}

std::vector<std::string> FakeDeviceSystem::listNodes() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> nodes;
    for (const auto& [node, device] : m_nodes) {
        nodes.push_back(node);
    }
    if (m_keyboard) {
        nodes.push_back(m_keyboard->node()); // the kernel lists Velmora's own devices too
    }
    for (const auto& [name, output] : m_passThroughs) {
        nodes.push_back(output->node());
    }
    return nodes;
}

std::unique_ptr<devices::InputDevice> FakeDeviceSystem::open(const std::string& node) {
    const std::lock_guard lock(m_mutex);
    // Velmora's own devices look like keyboards here, the worst case: only their nodes tell.
    std::vector<std::shared_ptr<FakeOutput>> own{m_keyboard};
    for (const auto& [name, output] : m_passThroughs) {
        own.push_back(output);
    }
    for (const auto& output : own) {
        if (output && node == output->node()) {
            DeviceInfo info = keyboardInfo(output->name());
            info.node = node;
            auto device = std::make_shared<FakeDevice>(std::move(info), m_log);
            return std::make_unique<FakeInputDevice>(std::move(device));
        }
    }
    const auto found = m_nodes.find(node);
    if (found == m_nodes.end() || !found->second->isReadable()) {
        return nullptr;
    }
    return std::make_unique<FakeInputDevice>(found->second);
}

std::shared_ptr<FakeOutput> FakeDeviceSystem::makeOutput(const std::string& name) {
    return std::make_shared<FakeOutput>(
        name, "/dev/input/event" + std::to_string(100 + m_nextNumber++), m_log);
}

std::unique_ptr<devices::OutputDevice> FakeDeviceSystem::createKeyboard(const std::string& name) {
    if (!m_uinputWorks) {
        return nullptr;
    }
    const std::lock_guard lock(m_mutex);
    m_keyboard = makeOutput(name);
    return std::make_unique<FakeOutputDevice>(m_keyboard);
}

std::unique_ptr<devices::OutputDevice>
FakeDeviceSystem::createPassThrough(const DeviceInfo& device) {
    ++m_passThroughRequests;
    if (!m_uinputWorks || !m_passThroughWorks) {
        return nullptr;
    }
    const std::lock_guard lock(m_mutex);
    auto output = makeOutput("pass-through of " + device.name);
    m_passThroughs[device.name] = output;
    return std::make_unique<FakeOutputDevice>(output);
}

std::string describe(const InputEvent& event) {
    const char* name = libevdev_event_code_get_name(event.type, event.code);
    const std::string code = name != nullptr ? name : std::to_string(event.code);
    return code + " " + std::to_string(event.value);
}

} // namespace velmora::test
