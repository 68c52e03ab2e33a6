#include "SoakStream.h"

#include "model/Overloaded.h"

#include <algorithm>
#include <variant>

namespace velmora::soak {
namespace {

using model::KeyCode;
using model::KeyMapping;
using model::SourceKey;
using model::SystemKeyID;
using model::TargetAction;

// Physical keys: letters, Caps Lock and F18, modifiers of both kinds, and 10, which is outside
// the vocabulary.
const std::vector<int> physicalKeys{0, 11, 57, 79, 59, 54, 56, 55, 53, 49, 10};
// Media keys: three of the vocabulary and key type 8, which is none.
const std::vector<int> mediaKeys{0, 7, 16, 8};
const std::vector<int> noiseSubtypes{7, 19};

const std::vector<KeyCode> sourceKeys{
    KeyCode::a,     KeyCode::b,           KeyCode::capsLock,     KeyCode::capsLock,
    KeyCode::f18,   KeyCode::leftControl, KeyCode::rightCommand, KeyCode::leftShift,
    KeyCode::escape};
const std::vector<SystemKeyID> sourceSystemKeys{SystemKeyID::volumeUp, SystemKeyID::mute};
// Targets with and without a HID usage, modifiers among them, F18 itself.
const std::vector<KeyCode> targetKeys{KeyCode::a,           KeyCode::b,   KeyCode::escape,
                                      KeyCode::leftControl, KeyCode::f18, KeyCode::globe,
                                      KeyCode::function,    KeyCode::k};

std::string keyName(int code) {
    const auto key = model::keyCodeFromRaw(code);
    return key ? std::string(model::caseName(*key)) : "#" + std::to_string(code);
}

std::string systemKeyName(int keyType) {
    const auto key = model::systemKeyFromRaw(keyType);
    return "sys." + (key ? std::string(model::caseName(*key)) : "#" + std::to_string(keyType));
}

std::string describeTarget(const TargetAction& action) {
    return std::visit(
        model::Overloaded{
            [](const TargetAction::Block&) { return std::string("block"); },
            [](const TargetAction::Key& key) { return std::string(model::caseName(key.key)); },
            [](const TargetAction::Combination& combination) {
                const model::Modifiers& m = combination.modifiers;
                std::string text = m.command ? "cmd+" : "";
                text += m.option ? "opt+" : "";
                text += m.control ? "ctrl+" : "";
                text += m.shift ? "shift+" : "";
                return (m.any() ? text : "none+") + std::string(model::caseName(combination.key));
            },
        },
        action.value());
}

std::string describeMapping(const KeyMapping& mapping) {
    const std::string source = mapping.sourceKey.regularKey()
                                   ? keyName(model::rawValue(*mapping.sourceKey.regularKey()))
                                   : systemKeyName(model::rawValue(*mapping.sourceKey.systemKey()));
    return mapping.id.toString().substr(0, 8) + " " + source + " -> " +
           describeTarget(mapping.targetAction) + (mapping.isEnabled ? "" : " off");
}

} // namespace

std::string SoakAction::description() const {
    switch (kind) {
    case Kind::press:
        return "press " + keyName(code);
    case Kind::release:
        return "release " + keyName(code);
    case Kind::repeat:
        return "autorepeat " + keyName(code);
    case Kind::pressSystem:
        return "press " + systemKeyName(code);
    case Kind::releaseSystem:
        return "release " + systemKeyName(code);
    case Kind::repeatSystem:
        return "autorepeat " + systemKeyName(code);
    case Kind::noise:
        return "system-defined noise of subtype " + std::to_string(code);
    case Kind::add:
        return "add " + describeMapping(mapping);
    case Kind::update:
        return "update " + describeMapping(mapping);
    case Kind::remove:
        return "delete " + mapping.id.toString().substr(0, 8);
    case Kind::toggle:
        return "toggle " + mapping.id.toString().substr(0, 8);
    case Kind::assign: {
        std::string text = "assign [";
        for (const KeyMapping& m : list) {
            text += (text.back() == '[' ? "" : ", ") + describeMapping(m);
        }
        return text + "]";
    }
    case Kind::start:
        return "start interception";
    case Kind::untrustedStart:
        return "start interception without trust";
    case Kind::stop:
        return "stop interception";
    case Kind::settle:
        return "drain the queues";
    }
    return "?";
}

bool SoakStream::chance(double probability) {
    return std::uniform_real_distribution<double>(0, 1)(m_random) < probability;
}

std::size_t SoakStream::below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random);
}

template <typename T> const T& SoakStream::pick(const std::vector<T>& values) {
    return values[below(values.size())];
}

model::Uuid SoakStream::randomId() {
    // From the stream, not the system's entropy: a replay must make the same ids.
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(m_random());
    }
    return model::Uuid(bytes);
}

model::Uuid SoakStream::someId(const std::vector<KeyMapping>& mappings) {
    if (mappings.empty() || chance(0.1)) {
        return randomId(); // an id that is not in the list
    }
    return pick(mappings).id;
}

KeyMapping SoakStream::randomMapping() {
    KeyMapping mapping;
    mapping.id = randomId();
    mapping.sourceKey = chance(0.15) ? SourceKey::system(pick(sourceSystemKeys))
                                     : SourceKey::regular(pick(sourceKeys));
    const double kind = std::uniform_real_distribution<double>(0, 1)(m_random);
    if (kind < 0.5) {
        mapping.targetAction = TargetAction::key(pick(targetKeys));
    } else if (kind < 0.8) {
        const model::Modifiers modifiers{chance(0.5), chance(0.5), chance(0.5), chance(0.5)};
        mapping.targetAction =
            TargetAction::combination(chance(0.5) ? KeyCode::k : KeyCode::a, modifiers);
    } else {
        mapping.targetAction = TargetAction::block();
    }
    mapping.isEnabled = chance(0.85);
    return mapping;
}

SoakStream::Initial SoakStream::initialState() {
    Initial initial;
    const std::size_t count = below(4);
    for (std::size_t i = 0; i < count; ++i) {
        initial.mappings.push_back(randomMapping());
    }
    if (chance(0.3)) {
        initial.flags = {true, chance(0.5)}; // a remapping an earlier run recorded
    }
    return initial;
}

SoakAction SoakStream::next(const std::vector<KeyMapping>& mappings, const std::vector<int>& held,
                            const std::vector<int>& heldSystemKeys) {
    const double roll = std::uniform_real_distribution<double>(0, 1)(m_random);
    if (roll < 0.62) {
        return hardwareStep(held, heldSystemKeys);
    }
    if (roll < 0.82) {
        return editStep(mappings);
    }
    if (roll < 0.92) {
        return {.kind = SoakAction::Kind::settle};
    }
    if (roll < 0.96) {
        return {.kind = SoakAction::Kind::start};
    }
    if (roll < 0.99) {
        return {.kind = SoakAction::Kind::stop};
    }
    return {.kind = SoakAction::Kind::untrustedStart};
}

SoakAction SoakStream::hardwareStep(const std::vector<int>& held,
                                    const std::vector<int>& heldSystemKeys) {
    using Kind = SoakAction::Kind;
    if (chance(0.03)) {
        return {.kind = Kind::noise, .code = pick(noiseSubtypes)};
    }
    if (chance(0.15)) {
        if (!heldSystemKeys.empty()) {
            return {.kind = chance(0.4) ? Kind::repeatSystem : Kind::releaseSystem,
                    .code = pick(heldSystemKeys)};
        }
        return {.kind = Kind::pressSystem, .code = pick(mediaKeys)};
    }
    std::vector<int> free;
    std::copy_if(physicalKeys.begin(), physicalKeys.end(), std::back_inserter(free),
                 [&](int code) { return std::find(held.begin(), held.end(), code) == held.end(); });
    if (!held.empty() && (free.empty() || chance(0.5))) {
        return {.kind = chance(0.35) ? Kind::repeat : Kind::release, .code = pick(held)};
    }
    return {.kind = Kind::press, .code = pick(free)};
}

SoakAction SoakStream::editStep(const std::vector<KeyMapping>& mappings) {
    using Kind = SoakAction::Kind;
    constexpr std::size_t longest = 10;
    const double roll = std::uniform_real_distribution<double>(0, 1)(m_random);
    if (roll < 0.3 && mappings.size() < longest) {
        KeyMapping mapping = randomMapping();
        if (!mappings.empty() && chance(0.05)) {
            mapping.id = pick(mappings).id; // nothing stops two mappings sharing an id
        }
        return {.kind = Kind::add, .mapping = mapping};
    }
    if (roll < 0.5) {
        KeyMapping mapping = randomMapping();
        mapping.id = someId(mappings);
        return {.kind = Kind::update, .mapping = mapping};
    }
    if (roll < 0.7) {
        SoakAction action{.kind = Kind::toggle};
        action.mapping.id = someId(mappings);
        return action;
    }
    if (roll < 0.85 || mappings.size() < 2) {
        SoakAction action{.kind = Kind::remove};
        action.mapping.id = someId(mappings);
        return action;
    }
    // The list window's edits: move one row elsewhere, or remove a few rows at once.
    std::vector<KeyMapping> list = mappings;
    if (chance(0.7)) {
        const std::size_t from = below(list.size());
        const KeyMapping moved = list[from];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(below(list.size() + 1)), moved);
    } else {
        std::erase_if(list, [this](const KeyMapping&) { return chance(0.3); });
    }
    return {.kind = Kind::assign, .list = list};
}

} // namespace velmora::soak
