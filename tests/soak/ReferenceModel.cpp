#include "ReferenceModel.h"

#include "model/Overloaded.h"

#include <algorithm>
#include <utility>

namespace velmora::soak {
namespace {

using model::KeyMapping;
using model::TargetAction;
using platform::KeyEventRecord;

constexpr int capsLockCode = 57;
constexpr int f18Code = 79;

constexpr std::uint64_t alphaShiftMask = 0x10000;
constexpr std::uint64_t nonCoalesced = 0x100;

constexpr std::uint32_t keyDown = 10;
constexpr std::uint32_t keyUp = 11;
constexpr std::uint32_t flagsChanged = 12;
constexpr std::uint32_t systemDefined = 14;

// The state byte of a media key event: down, up, and the repeat bit of a held key.
constexpr std::int64_t mediaDown = 0x0A00;
constexpr std::int64_t mediaUp = 0x0B00;
constexpr std::int64_t mediaRepeat = 0x0001;
constexpr std::int64_t mediaUpBit = 0x100;

bool inRange(int code) {
    return code >= 0 && code < 256;
}

std::uint64_t maskOf(int code) {
    const KeyFacts* facts = factsOf(code);
    return facts ? facts->modifierMask : 0;
}

// The side's own bit of each modifier key, by virtual key code, as the platform's events carry
// them (NX_DEVICELCTLKEYMASK and its kin).
std::uint64_t sideOf(int code) {
    switch (code) {
    case 59:
        return 0x1; // left control
    case 56:
        return 0x2; // left shift
    case 60:
        return 0x4; // right shift
    case 55:
        return 0x8; // left command
    case 54:
        return 0x10; // right command
    case 58:
        return 0x20; // left option
    case 61:
        return 0x40; // right option
    case 62:
        return 0x2000; // right control
    default:
        return 0;
    }
}
constexpr std::uint64_t allSides = 0x207F;

std::uint64_t flagsOf(const model::Modifiers& m) {
    return (m.command ? 0x100000u : 0u) | (m.option ? 0x80000u : 0u) | (m.control ? 0x40000u : 0u) |
           (m.shift ? 0x20000u : 0u);
}

KeyEventRecord postedEvent(int code, bool down, std::uint64_t flags) {
    KeyEventRecord event;
    event.type = down ? keyDown : keyUp;
    event.keyCode = code;
    event.flags = flags; // events are created without flags; a combination sets its own
    event.userData = platform::syntheticEventMarker;
    return event;
}

} // namespace

const std::vector<KeyFacts>& keyFacts() {
    static const std::vector<KeyFacts> facts{
        {0, 0, 0x04},         // a
        {11, 0, 0x05},        // b
        {40, 0, 0x0E},        // k
        {49, 0, 0x2C},        // space
        {53, 0, 0x29},        // escape
        {79, 0, 0x6D},        // f18
        {57, 0x10000, 0x39},  // capsLock
        {56, 0x20000, 0xE1},  // leftShift
        {59, 0x40000, 0xE0},  // leftControl
        {55, 0x100000, 0xE3}, // leftCommand
        {54, 0x100000, 0xE7}, // rightCommand
        {63, 0x800000, {}},   // function: no HID usage
        {179, 0, {}},         // globe: no HID usage
    };
    return facts;
}

const KeyFacts* factsOf(int code) {
    const auto& facts = keyFacts();
    const auto found = std::find_if(facts.begin(), facts.end(),
                                    [code](const KeyFacts& f) { return f.code == code; });
    return found == facts.end() ? nullptr : &*found;
}

ReferenceModel::ReferenceModel(std::vector<KeyMapping> stored, CapsLockFlags storedFlags)
    : m_mappings(std::move(stored))
    , m_flags(storedFlags) {}

// ---- the list ----------------------------------------------------------------------------

void ReferenceModel::assign(std::vector<KeyMapping> mappings) {
    m_mappings = std::move(mappings);
    m_refreshPending = true;
}

void ReferenceModel::add(const KeyMapping& mapping) {
    auto list = m_mappings;
    list.push_back(mapping);
    assign(std::move(list));
}

void ReferenceModel::update(const KeyMapping& mapping) {
    for (std::size_t i = 0; i < m_mappings.size(); ++i) {
        if (m_mappings[i].id == mapping.id) {
            auto list = m_mappings;
            list[i] = mapping;
            assign(std::move(list));
            return;
        }
    }
}

void ReferenceModel::remove(const model::Uuid& id) {
    std::vector<KeyMapping> list;
    for (const KeyMapping& mapping : m_mappings) {
        if (mapping.id != id) {
            list.push_back(mapping);
        }
    }
    assign(std::move(list)); // assigned back even when no mapping had the id
}

void ReferenceModel::toggle(const model::Uuid& id) {
    for (std::size_t i = 0; i < m_mappings.size(); ++i) {
        if (m_mappings[i].id == id) {
            auto list = m_mappings;
            list[i].isEnabled = !list[i].isEnabled;
            assign(std::move(list));
            return;
        }
    }
}

const KeyMapping* ReferenceModel::firstEnabled(const model::SourceKey& source) const {
    for (const KeyMapping& mapping : m_mappings) {
        if (mapping.isEnabled && mapping.sourceKey == source) {
            return &mapping;
        }
    }
    return nullptr;
}

// ---- interception and Caps Lock ------------------------------------------------------------

bool ReferenceModel::start(bool trusted) {
    if (m_running) {
        return true;
    }
    if (!trusted) {
        return false;
    }
    m_running = true;
    m_refreshPending = true;
    return true;
}

void ReferenceModel::stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_hidDestination.reset(); // cleared at once; the flags stay as they were
}

std::pair<std::uint64_t, bool>
ReferenceModel::capsLockDestination(const model::TargetAction& target) {
    const KeyFacts* facts = std::visit(
        model::Overloaded{
            [](const TargetAction::Block&) -> const KeyFacts* { return nullptr; },
            [](const TargetAction::Key& key) { return factsOf(model::rawValue(key.key)); },
            [](const TargetAction::Combination&) -> const KeyFacts* { return nullptr; },
        },
        target.value());
    if (facts != nullptr && facts->hidUsage) {
        return {hidPage | *facts->hidUsage, true};
    }
    return {hidF18Value, false};
}

void ReferenceModel::settle() {
    if (!m_refreshPending) {
        return;
    }
    m_refreshPending = false;
    // Refreshes run in the order asked, each from the list as it was then; the last one asked
    // saw the list as it is now, and every one of them sees whether interception runs now.
    const KeyMapping* capsLock =
        firstEnabled(model::SourceKey::regular(static_cast<model::KeyCode>(capsLockCode)));
    if (m_running && capsLock != nullptr) {
        const auto [destination, direct] = capsLockDestination(capsLock->targetAction);
        m_hidDestination = destination;
        m_flags = {true, direct};
    } else if (m_flags.remapped) {
        m_hidDestination.reset();
        m_flags = {false, false};
    }
}

// ---- the keyboard and its HID layer --------------------------------------------------------

std::optional<int> ReferenceModel::throughHidLayer(int code) const {
    if (code != capsLockCode || !m_hidDestination) {
        return code;
    }
    for (const KeyFacts& facts : keyFacts()) {
        if (facts.hidUsage && (hidPage | *facts.hidUsage) == *m_hidDestination) {
            return facts.code;
        }
    }
    return std::nullopt;
}

std::uint64_t ReferenceModel::heldFlags() const {
    std::uint64_t flags = m_capsLocked ? alphaShiftMask : 0;
    for (int code = 0; code < 256; ++code) {
        if (m_heldModifiers[static_cast<std::size_t>(code)]) {
            flags |= maskOf(code) | sideOf(code);
        }
    }
    return flags;
}

std::vector<ExpectedDelivery> ReferenceModel::press(int code) {
    const auto logical = throughHidLayer(code);
    if (inRange(code)) {
        m_producedBy[static_cast<std::size_t>(code)] = logical;
    }
    return logical ? keyTransition(*logical, true, false) : std::vector<ExpectedDelivery>{};
}

std::vector<ExpectedDelivery> ReferenceModel::release(int code) {
    // A key releases what it pressed, even when the HID layer changed while it was held.
    auto logical = inRange(code) ? std::exchange(m_producedBy[static_cast<std::size_t>(code)], {})
                                 : std::nullopt;
    if (!logical) {
        logical = throughHidLayer(code);
    }
    return logical ? keyTransition(*logical, false, false) : std::vector<ExpectedDelivery>{};
}

std::vector<ExpectedDelivery> ReferenceModel::autorepeat(int code) {
    auto logical =
        inRange(code) ? m_producedBy[static_cast<std::size_t>(code)] : std::optional<int>();
    if (!logical) {
        logical = throughHidLayer(code);
    }
    if (!logical || maskOf(*logical) != 0) {
        return {}; // modifier keys do not repeat
    }
    return keyTransition(*logical, true, true);
}

std::vector<ExpectedDelivery> ReferenceModel::keyTransition(int logical, bool down, bool repeat) {
    KeyEventRecord event;
    event.keyCode = logical;
    if (logical == capsLockCode) {
        if (!down) {
            return {}; // Caps Lock reports its lock once per press, nothing at the release
        }
        m_capsLocked = !m_capsLocked;
        event.type = flagsChanged;
    } else if (maskOf(logical) != 0) {
        m_heldModifiers[static_cast<std::size_t>(logical)] = down;
        event.type = flagsChanged;
    } else {
        event.type = down ? keyDown : keyUp;
        event.isAutorepeat = repeat;
    }
    event.flags = heldFlags() | nonCoalesced;
    return deliver(event);
}

std::vector<ExpectedDelivery> ReferenceModel::systemKey(int keyType, std::int64_t state) {
    KeyEventRecord event;
    event.type = systemDefined;
    event.flags = heldFlags() | static_cast<std::uint64_t>(state & 0xFF00);
    event.system = platform::SystemEventFields{8, std::int64_t{keyType & 0xFF} << 16 | state};
    return deliver(event);
}

std::vector<ExpectedDelivery> ReferenceModel::pressSystemKey(int keyType) {
    return systemKey(keyType, mediaDown);
}

std::vector<ExpectedDelivery> ReferenceModel::releaseSystemKey(int keyType) {
    return systemKey(keyType, mediaUp);
}

std::vector<ExpectedDelivery> ReferenceModel::repeatSystemKey(int keyType) {
    return systemKey(keyType, mediaDown | mediaRepeat);
}

KeyEventRecord ReferenceModel::systemNoiseEvent(int subtype) {
    KeyEventRecord event;
    event.type = systemDefined;
    event.system = platform::SystemEventFields{static_cast<std::int16_t>(subtype), 0};
    return event;
}

std::vector<ExpectedDelivery> ReferenceModel::systemNoise(int subtype) {
    return deliver(systemNoiseEvent(subtype));
}

// ---- the interception tap -------------------------------------------------------------------

std::vector<ExpectedDelivery> ReferenceModel::deliver(const KeyEventRecord& event) const {
    const auto posted = m_running ? translate(event) : std::nullopt;
    if (!posted) {
        return {{event, false}};
    }
    std::vector<ExpectedDelivery> deliveries;
    for (const KeyEventRecord& replacement : *posted) {
        deliveries.push_back({replacement, true});
    }
    return deliveries;
}

std::optional<std::vector<KeyEventRecord>>
ReferenceModel::translate(const KeyEventRecord& event) const {
    using model::SourceKey;
    if (event.type == systemDefined) {
        if (!event.system || event.system->subtype != 8) {
            return std::nullopt;
        }
        const std::int64_t data1 = event.system->data1;
        const int keyType = static_cast<int>((data1 >> 16) & 0xFF);
        const KeyMapping* mapping =
            firstEnabled(SourceKey::system(static_cast<model::SystemKeyID>(keyType)));
        if (mapping == nullptr) {
            return std::nullopt;
        }
        return output(*mapping, (data1 & mediaUpBit) == 0, false);
    }
    const int code = static_cast<int>(event.keyCode);
    const auto regular = SourceKey::regular(static_cast<model::KeyCode>(code));
    if (event.type == keyDown || event.type == keyUp) {
        const bool down = event.type == keyDown;
        if (code == f18Code && m_flags.remapped && !m_flags.direct) {
            const KeyMapping* capsLock =
                firstEnabled(SourceKey::regular(static_cast<model::KeyCode>(capsLockCode)));
            if (capsLock != nullptr) {
                return output(*capsLock, down, false);
            }
        }
        const KeyMapping* mapping = firstEnabled(regular);
        return mapping ? std::optional(output(*mapping, down, false)) : std::nullopt;
    }
    if (event.type == flagsChanged) {
        const std::uint64_t mask = maskOf(code);
        if (mask == 0) {
            return std::nullopt;
        }
        const bool isCapsLock = code == capsLockCode;
        if (isCapsLock && m_flags.remapped) {
            return std::nullopt;
        }
        const KeyMapping* mapping = firstEnabled(regular);
        // The side's bit tells a release while the other key of the pair is held.
        const std::uint64_t decisive =
            sideOf(code) != 0 && (event.flags & allSides) != 0 ? sideOf(code) : mask;
        return mapping ? std::optional(output(*mapping, (event.flags & decisive) != 0, isCapsLock))
                       : std::nullopt;
    }
    return std::nullopt;
}

std::vector<KeyEventRecord> ReferenceModel::output(const KeyMapping& mapping, bool isDown,
                                                   bool fullPress) const {
    int code = 0;
    std::uint64_t flags = 0;
    const bool posts = std::visit(model::Overloaded{
                                      [](const TargetAction::Block&) { return false; },
                                      [&](const TargetAction::Key& key) {
                                          code = model::rawValue(key.key);
                                          return true;
                                      },
                                      [&](const TargetAction::Combination& combination) {
                                          code = model::rawValue(combination.key);
                                          flags = flagsOf(combination.modifiers);
                                          return true;
                                      },
                                  },
                                  mapping.targetAction.value());
    if (!posts) {
        return {}; // block: swallowed, nothing posted
    }
    if (fullPress) {
        return {postedEvent(code, true, flags), postedEvent(code, false, flags)};
    }
    return {postedEvent(code, isDown, flags)};
}

} // namespace velmora::soak
