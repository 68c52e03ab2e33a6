#include "platform/linux/DeviceHub.h"

#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

#include <algorithm>
#include <utility>

namespace velmora::devices {
namespace {

std::vector<int> vocabularyMediaKeyCodes() {
    std::vector<int> codes;
    for (const model::SystemKeyID key : model::allSystemKeys()) {
        if (const auto code = model::linuxInputCode(key)) {
            codes.push_back(*code);
        }
    }
    return codes;
}

std::unique_ptr<FileWatcher> watcherOf(const std::optional<std::filesystem::path>& stateFile) {
    if (!stateFile) {
        return nullptr;
    }
    auto watcher = std::make_unique<FileWatcher>(*stateFile);
    return watcher->fd() >= 0 ? std::move(watcher) : nullptr;
}

// Watched, the layer reads the file when it changes; otherwise it looks before every key, which
// costs a stat() per key (and more while a change is recent).
sim::HidLayer hidLayer(const std::optional<std::filesystem::path>& stateFile, bool watched) {
    if (!stateFile) {
        return sim::HidLayer();
    }
    return sim::HidLayer(*stateFile,
                         watched ? sim::HidLayer::Check::whenTold : sim::HidLayer::Check::everyKey);
}

bool passesThrough(const InputEvent& event) {
    switch (event.type) {
    case EV_REL:
    case EV_ABS:
    case EV_SW:
        return true;
    case EV_MSC:
        return event.code != MSC_SCAN; // the scan codes of keys belong to the keys
    default:
        return false;
    }
}

} // namespace

DeviceHub::DeviceHub(DeviceSystem& system, VirtualKeyboard& output,
                     std::optional<std::filesystem::path> hidStateFile, Events events)
    : m_system(system)
    , m_output(output)
    , m_events(std::move(events))
    , m_hidWatch(watcherOf(hidStateFile))
    , m_hid(hidLayer(hidStateFile, m_hidWatch != nullptr))
    , m_keyboard(
          [this](const platform::KeyEventRecord& event) {
              m_modelSpoke = true;
              if (m_fromGrabbed && m_events.route) {
                  platform::KeyEventRecord stamped = event;
                  stamped.timestamp = m_eventTime;
                  m_events.route(stamped, m_source);
              }
          },
          m_hid)
    , m_mediaKeyCodes(vocabularyMediaKeyCodes()) {
    m_hid.fileChanged(); // what the file holds now
}

DeviceHub::~DeviceHub() {
    releaseEverything();
}

void DeviceHub::rescan() {
    const std::vector<std::string> present = m_system.listNodes();
    const auto isPresent = [&](const std::string& node) {
        return std::find(present.begin(), present.end(), node) != present.end();
    };
    // A device that went while its node stayed (another took its name, as after a suspend) is
    // dropped as well: the node is opened again for the new one.
    for (std::size_t i = m_devices.size(); i-- > 0;) {
        if (!isPresent(m_devices[i].input().info().node) || m_devices[i].input().isGone()) {
            drop(i);
        }
    }
    const std::vector<std::string> own = ownNodes();
    const auto isOwn = [&](const std::string& node) {
        return std::find(own.begin(), own.end(), node) != own.end();
    };
    m_foreignNodes = static_cast<std::size_t>(std::count_if(
        present.begin(), present.end(), [&](const auto& node) { return !isOwn(node); }));
    for (const std::string& node : present) {
        const bool taken = std::any_of(m_devices.begin(), m_devices.end(), [&](const HubDevice& d) {
            return d.input().info().node == node;
        });
        if (taken || isOwn(node)) {
            continue;
        }
        // A device found to be no keyboard is not kept open (what Velmora does not take, it does
        // not hold); its node is looked at again at each scan, since another device may have
        // taken it meanwhile.
        if (auto input = m_system.open(node)) {
            m_readAny = true;
            if (deviceRole(input->info(), m_mediaKeyCodes, own) != DeviceRole::ignored) {
                add(std::move(input));
            }
        } // a node that cannot be opened yet (udev grants access a moment later) is tried again
    }
    m_scanned = true;
}

std::vector<std::string> DeviceHub::ownNodes() const {
    std::vector<std::string> nodes{m_output.node()};
    for (const HubDevice& device : m_devices) {
        nodes.push_back(device.passThroughNode());
    }
    std::erase(nodes, std::string());
    return nodes;
}

void DeviceHub::add(std::unique_ptr<InputDevice> input) {
    applyLeds(*input);
    const std::uint64_t id = m_nextId++;
    m_devices.emplace_back(id, std::move(input));
    // What it holds as it comes counts as held by it, for the model too.
    for (const int code : m_devices.back().input().keysDown()) {
        if (!isButton(code) && code > KEY_RESERVED && code < KEY_CNT) {
            m_devices.back().setKeyDown(code, true);
            ++m_holders[static_cast<std::size_t>(code)];
        }
    }
    if (m_events.opened) {
        m_events.opened(id, m_devices.back().input().fd());
    }
    if (m_wanted && !m_interrupted) {
        tryGrab(id);
    }
    if (m_scanned && m_events.keyboardAdded) {
        m_events.keyboardAdded();
    }
}

void DeviceHub::drop(std::size_t index) {
    HubDevice& device = m_devices[index];
    // Its keys cannot come up any more: they come up through the model, so nothing stays held.
    m_fromGrabbed = device.isGrabbed();
    for (int code = 0; code < KEY_CNT; ++code) {
        if (!isButton(code) && device.isKeyDown(code) &&
            holdersChange(device, code, keyValue::up)) {
            toModel(code, keyValue::up);
        }
    }
    m_fromGrabbed = false;
    if (m_events.closed) {
        m_events.closed(device.id());
    }
    // The pass-through goes with it, and the kernel releases what that still holds.
    m_devices.erase(m_devices.begin() + static_cast<std::ptrdiff_t>(index));
}

HubDevice* DeviceHub::find(std::uint64_t id) {
    for (HubDevice& device : m_devices) {
        if (device.id() == id) {
            return &device;
        }
    }
    return nullptr;
}

void DeviceHub::watches(std::vector<Watch>& into) const {
    into.clear();
    for (const HubDevice& device : m_devices) {
        into.push_back({device.input().fd(), device.id()});
    }
}

void DeviceHub::noticeGrabsLost() {
    if (m_events.grabsLost && m_events.grabsLost()) {
        giveBack();
        grabAgain();
    }
}

void DeviceHub::read(std::span<const std::uint64_t> readable) {
    // Every device, not only those found readable: a report another took just after the poll
    // may be older than what this one has.
    m_allIds.clear();
    for (const HubDevice& device : m_devices) {
        m_allIds.push_back(device.id());
    }
    const std::span<const std::uint64_t> ids =
        readable.size() == m_allIds.size() ? readable : std::span<const std::uint64_t>(m_allIds);
    readInOrder(ids);
    if (std::exchange(m_grabAgain, false)) {
        grabAgain();
    }
    bool someGone = false;
    for (const std::uint64_t id : ids) {
        const HubDevice* device = find(id);
        someGone = someGone || device == nullptr;
        if (device != nullptr && !device->isGrabbed() && m_wanted && !m_interrupted) {
            tryGrab(id);
        }
    }
    if (someGone) {
        rescan(); // its node may hold a new device already, with no notice to come
    }
}

bool DeviceHub::readQueued(std::uint64_t id) {
    for (;;) {
        HubDevice* device = find(id); // the chord or a callback may have changed the list
        if (device == nullptr) {
            return false;
        }
        switch (consume(*device, takeNext(*device))) {
        case Step::gone:
            return false;
        case Step::nothingMore:
            return true;
        case Step::more:
            break;
        }
    }
}

InputDevice::Next DeviceHub::takeNext(HubDevice& device) {
    if (auto& ahead = device.lookahead()) {
        const InputDevice::Next next = *ahead;
        ahead.reset();
        return next;
    }
    return device.input().next();
}

void DeviceHub::readInOrder(std::span<const std::uint64_t> ids) {
    for (;;) {
        // The device whose next report the kernel took first (a gone one first of all). Those
        // found empty are looked at twice: a report that came to one of them after the first
        // look and before the oldest found was taken is there at the second.
        HubDevice* first = nullptr;
        for (int look = 0; look < 2; ++look) {
            for (const std::uint64_t id : ids) {
                HubDevice* device = find(id);
                if (device == nullptr) {
                    continue;
                }
                auto& ahead = device->lookahead();
                if (ahead && ahead->status == InputDevice::Read::nothingMore && !ahead->dropped) {
                    ahead.reset();
                }
                if (!ahead) {
                    ahead = device->input().next();
                }
                if (ahead->status == InputDevice::Read::nothingMore || device == first) {
                    continue;
                }
                if (first == nullptr || ahead->status == InputDevice::Read::gone ||
                    ahead->time < first->lookahead()->time) {
                    first = device;
                }
            }
        }
        if (first == nullptr) {
            break;
        }
        const std::uint64_t id = first->id();
        // One report of it, whole.
        for (HubDevice* device = first; device != nullptr; device = find(id)) {
            const InputDevice::Next next = takeNext(*device);
            const bool reportEnds = next.event.type == EV_SYN && next.event.code == SYN_REPORT;
            if (consume(*device, next) != Step::more || reportEnds) {
                break;
            }
        }
    }
    // What is left read ahead says only that nothing more came, and whether events were dropped.
    for (const std::uint64_t id : ids) {
        if (HubDevice* device = find(id); device != nullptr && device->lookahead()) {
            consume(*device, takeNext(*device));
        }
    }
}

DeviceHub::Step DeviceHub::consume(HubDevice& device, const InputDevice::Next& next) {
    if (next.status == InputDevice::Read::event && m_events.grabsLost && m_events.grabsLost()) {
        giveBack(); // this event and those after it reached everyone
        m_grabAgain = true;
    }
    if (next.status == InputDevice::Read::gone) {
        drop(static_cast<std::size_t>(&device - m_devices.data()));
        return Step::gone;
    }
    if (next.dropped) {
        say("Device session: the kernel dropped events of " + device.input().info().name +
            "; its keys are read again as they are held");
    }
    if (next.status == InputDevice::Read::nothingMore) {
        return Step::nothingMore;
    }
    if (device.isGrabbed() && next.beforeGrab && next.event.type == EV_KEY &&
        next.event.value != keyValue::up) {
        // A key went down in the moment the grab began: everyone else has it down and would
        // never see it come up. The grab waits for its release.
        device.ungrab();
    }
    m_eventTime = next.time;
    handle(device, next.event, device.isGrabbed() && !next.beforeGrab);
    return Step::more;
}

void DeviceHub::handle(HubDevice& device, const InputEvent& event, bool ours) {
    if (event.type == EV_KEY) {
        handleKey(device, event.code, event.value, ours);
    } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
        device.endReport();
    } else if (ours && passesThrough(event)) {
        device.passOn(event);
    }
}

void DeviceHub::handleKey(HubDevice& device, int code, std::int32_t value, bool ours) {
    const bool anyGrabbed = std::any_of(m_devices.begin(), m_devices.end(),
                                        [](const HubDevice& d) { return d.isGrabbed(); });
    if (m_chord.onKey(code, value) && anyGrabbed) {
        interrupt(); // and the Escape that completed the chord goes nowhere
        return;
    }
    if (isButton(code)) {
        if (ours) {
            device.passOn({EV_KEY, static_cast<std::uint16_t>(code), value});
        }
        return;
    }
    if (!holdersChange(device, code, value)) {
        return;
    }
    m_fromGrabbed = ours;
    toModel(code, value);
    m_fromGrabbed = false;
}

bool DeviceHub::holdersChange(HubDevice& device, int code, std::int32_t value) {
    if (code <= KEY_RESERVED || code >= KEY_CNT) {
        return false;
    }
    const bool wasDown = device.isKeyDown(code);
    std::uint8_t& holders = m_holders[static_cast<std::size_t>(code)];
    if (value == keyValue::repeat) {
        return wasDown; // a stray repeat of a key that is up would be a press that never ends
    }
    const bool down = value != keyValue::up;
    if (down == wasDown) {
        return false;
    }
    device.setKeyDown(code, down);
    if (down) {
        return holders++ == 0;
    }
    return holders > 0 && --holders == 0;
}

void DeviceHub::toModel(int code, std::int32_t value) {
    m_source = {static_cast<std::uint16_t>(code), value};
    m_modelSpoke = false;
    if (const auto system = model::systemKeyFromLinuxInput(code)) {
        const int type = model::rawValue(*system);
        value == keyValue::up       ? m_keyboard.releaseSystemKey(type)
        : value == keyValue::repeat ? m_keyboard.repeatSystemKey(type)
                                    : m_keyboard.pressSystemKey(type);
    } else if (const auto virtualCode = model::virtualKeyCodeFromLinuxInput(code)) {
        value == keyValue::up       ? m_keyboard.release(*virtualCode)
        : value == keyValue::repeat ? m_keyboard.autorepeat(*virtualCode)
                                    : m_keyboard.press(*virtualCode);
        if (value == keyValue::up && !m_modelSpoke && m_fromGrabbed && m_events.route) {
            m_events.route(platform::KeyEventRecord{}, m_source);
        }
    } else if (m_fromGrabbed && m_events.routeRaw) {
        m_events.routeRaw(code, value); // no model knows it: it passes as it came
    }
}

void DeviceHub::tryGrab(std::uint64_t id) {
    // What waits in the queue was sent before any grab: read first, it tells which keys are held.
    if (!readQueued(id)) {
        return;
    }
    HubDevice& device = *find(id);
    if (!device.input().keysDown().empty()) {
        return; // a key held now would repeat forever: the grab waits for its release
    }
    const auto [result, firstTime] = device.grab(m_system);
    const std::string& name = device.input().info().name;
    if (result == HubDevice::Grab::taken) {
        say("Device session: grabbed " + name);
    } else if (firstTime && result == HubDevice::Grab::failed) {
        say("Device session: could not grab " + name + "; its keys reach applications unmapped");
    } else if (firstTime) {
        say("Device session: could not make the pass-through of " + name +
            "; left ungrabbed, its keys reach applications unmapped");
    }
}

void DeviceHub::say(std::string line) const {
    if (m_events.said) {
        m_events.said(std::move(line));
    }
}

void DeviceHub::setGrabWanted(bool wanted) {
    m_wanted = wanted;
    if (!wanted) {
        releaseAndUngrabAll();
        return;
    }
    if (m_interrupted) {
        return;
    }
    std::vector<std::uint64_t> ungrabbed;
    for (const HubDevice& device : m_devices) {
        if (!device.isGrabbed()) {
            ungrabbed.push_back(device.id());
        }
    }
    for (const std::uint64_t id : ungrabbed) {
        tryGrab(id); // reading the queue first may drop a device that went
    }
}

void DeviceHub::acknowledgeInterruption(bool grabWanted) {
    m_interrupted = false;
    setGrabWanted(grabWanted);
}

void DeviceHub::releaseAndUngrabAll() {
    if (m_events.dropUnanswered) {
        m_events.dropUnanswered();
    }
    m_output.releaseAll();
    for (HubDevice& device : m_devices) {
        if (device.isGrabbed()) {
            device.ungrab();
            say("Device session: released " + device.input().info().name);
        }
    }
}

void DeviceHub::releaseEverything() {
    releaseAndUngrabAll();
}

void DeviceHub::interrupt() {
    releaseAndUngrabAll();
    m_interrupted = true;
    if (m_events.interrupted) {
        m_events.interrupted();
    }
}

void DeviceHub::takeHidStateChanges() {
    if (m_hidWatch && m_hidWatch->takeChanges()) {
        m_hid.fileChanged();
    }
}

void DeviceHub::mirrorLedRequests() {
    while (const auto request = m_output.nextLedRequest()) {
        if (request->code >= LED_CNT) {
            continue;
        }
        m_leds.set(request->code, request->value != 0);
        m_ledsKnown.set(request->code);
        for (HubDevice& device : m_devices) {
            if (device.input().info().leds.test(request->code)) {
                device.input().setLed(request->code, request->value != 0);
            }
        }
    }
}

void DeviceHub::applyLeds(InputDevice& device) const {
    for (int code = 0; code < LED_CNT; ++code) {
        const auto led = static_cast<std::size_t>(code);
        if (m_ledsKnown.test(led) && device.info().leds.test(led)) {
            device.setLed(code, m_leds.test(led));
        }
    }
}

std::vector<std::string> DeviceHub::grabbedNodes() const {
    std::vector<std::string> list;
    for (const HubDevice& device : m_devices) {
        if (device.isGrabbed()) {
            list.push_back(device.input().info().node);
        }
    }
    return list;
}

std::vector<std::string> DeviceHub::nodes() const {
    std::vector<std::string> list;
    for (const HubDevice& device : m_devices) {
        list.push_back(device.input().info().node);
    }
    return list;
}

} // namespace velmora::devices
