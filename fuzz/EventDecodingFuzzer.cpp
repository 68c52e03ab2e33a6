// Event decoding: arbitrary event records fed to the interception callback over a store with
// some mappings and any Caps Lock state, and to the debugger's capturer. No event crashes or
// hangs either; whatever is posted carries the marker, is a key event of the vocabulary with
// no other flags than a combination's, and passes the callback untouched when it comes back;
// the capturer passes everything, posts nothing and never records a marked event.
#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "FuzzCheck.h"
#include "RecordingConsole.h"
#include "RecordingEventServices.h"
#include "debugger/EventCapturer.h"
#include "engine/Engine.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using fuzz::check;
using platform::KeyEventRecord;
using platform::TapResult;
namespace eventType = platform::eventType;

constexpr std::uint64_t combinationFlags = 0x1E0000; // command, option, control, shift
constexpr std::size_t maxMappings = 8;
constexpr std::size_t maxEvents = 64;

// The engine over doubles of its ports: the fuzzer calls the taps' callbacks itself.
struct Rig {
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    test::RecordingConsole console;
    test::FakeProcessRunner runner;
    test::FakeClock clock;
    test::RecordingEventServices services;
    core::Engine engine{{preferences, dispatch, runner, console, services, "hidutil", clock}};
    core::MappingStore& store = engine.store();
    core::EventTapManager& manager = engine.tapManager();
};

model::KeyCode someKey(FuzzedDataProvider& input) {
    const auto keys = model::allKeyCodes();
    return keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
}

model::SystemKeyID someSystemKey(FuzzedDataProvider& input) {
    const auto keys = model::allSystemKeys();
    return keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
}

model::KeyMapping someMapping(FuzzedDataProvider& input) {
    model::KeyMapping mapping;
    mapping.id = model::Uuid(input.ConsumeBool() ? std::array<std::uint8_t, 16>{1}
                                                 : std::array<std::uint8_t, 16>{2});
    mapping.sourceKey = input.ConsumeBool() ? model::SourceKey::system(someSystemKey(input))
                                            : model::SourceKey::regular(someKey(input));
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        mapping.targetAction = model::TargetAction::block();
        break;
    case 1:
        mapping.targetAction = model::TargetAction::key(someKey(input));
        break;
    default: {
        const model::Modifiers modifiers{input.ConsumeBool(), input.ConsumeBool(),
                                         input.ConsumeBool(), input.ConsumeBool()};
        mapping.targetAction = model::TargetAction::combination(someKey(input), modifiers);
    }
    }
    mapping.isEnabled = input.ConsumeBool();
    return mapping;
}

std::uint32_t someType(FuzzedDataProvider& input) {
    constexpr std::uint32_t known[] = {eventType::keyDown,
                                       eventType::keyUp,
                                       eventType::flagsChanged,
                                       eventType::systemDefined,
                                       eventType::tapDisabledByTimeout,
                                       eventType::tapDisabledByUserInput};
    const auto which = input.ConsumeIntegralInRange<std::size_t>(0, std::size(known));
    return which < std::size(known) ? known[which] : input.ConsumeIntegral<std::uint32_t>();
}

KeyEventRecord someEvent(FuzzedDataProvider& input) {
    KeyEventRecord event;
    event.type = someType(input);
    event.keyCode = input.ConsumeBool() ? model::rawValue(someKey(input))
                                        : input.ConsumeIntegral<std::int64_t>();
    event.flags = input.ConsumeIntegral<std::uint64_t>();
    if (input.ConsumeBool()) {
        platform::SystemEventFields fields;
        fields.subtype = input.ConsumeBool() ? platform::auxiliaryButtonSubtype
                                             : input.ConsumeIntegral<std::int16_t>();
        fields.data1 = input.ConsumeIntegral<std::int64_t>();
        if (input.ConsumeBool()) {
            fields.data1 = (fields.data1 & ~std::int64_t{0xFF0000}) |
                           std::int64_t{model::rawValue(someSystemKey(input))} << 16;
        }
        event.system = fields;
    }
    event.userData = input.ConsumeBool() ? platform::syntheticEventMarker
                                         : input.ConsumeIntegral<std::int64_t>();
    event.isAutorepeat = input.ConsumeBool();
    return event;
}

bool isDisableNotice(std::uint32_t type) {
    return type == eventType::tapDisabledByTimeout || type == eventType::tapDisabledByUserInput;
}

bool isTranslatedType(std::uint32_t type) {
    return type == eventType::keyDown || type == eventType::keyUp ||
           type == eventType::flagsChanged || type == eventType::systemDefined;
}

void checkInterception(Rig& rig, const KeyEventRecord& event) {
    const int enablesBefore = rig.services.enables();
    const TapResult result = core::EventTapManager::eventTapCallback(event, &rig.manager);
    const std::vector<KeyEventRecord> posted = rig.services.takePosted();

    check(posted.size() <= 2, "one event posts at most a full press");
    if (event.userData == platform::syntheticEventMarker || isDisableNotice(event.type) ||
        !isTranslatedType(event.type)) {
        check(result == TapResult::pass, "marked events, notices and other types pass");
    }
    if (isDisableNotice(event.type) && rig.manager.isRunning()) {
        check(rig.services.enables() == enablesBefore + 1, "a disabled tap is enabled again");
    }
    if (result == TapResult::pass) {
        check(posted.empty(), "an event that passes posts nothing");
    }
    for (const KeyEventRecord& replacement : posted) {
        check(replacement.userData == platform::syntheticEventMarker, "posted events are marked");
        check(replacement.type == eventType::keyDown || replacement.type == eventType::keyUp,
              "posted events are key events");
        check(model::keyCodeFromRaw(replacement.keyCode).has_value(),
              "posted events carry a key of the vocabulary");
        check((replacement.flags & ~combinationFlags) == 0,
              "posted events carry no flags but a combination's");
    }
    if (posted.size() == 2) {
        check(posted[0].type == eventType::keyDown && posted[1].type == eventType::keyUp &&
                  posted[0].keyCode == posted[1].keyCode && posted[0].flags == posted[1].flags,
              "a full press is the key's down, then its up");
    }
    for (const KeyEventRecord& replacement : posted) {
        const TapResult again = core::EventTapManager::eventTapCallback(replacement, &rig.manager);
        check(again == TapResult::pass && rig.services.takePosted().empty(),
              "posted events are never translated twice");
    }
    check(core::EventTapManager::eventTapCallback(event, nullptr) == TapResult::pass &&
              rig.services.takePosted().empty(),
          "without a user pointer every event passes");
}

void checkCapturer(Rig& rig, core::EventCapturer& capturer, std::vector<core::DebugEvent>& records,
                   const KeyEventRecord& event) {
    records.clear();
    check(core::EventCapturer::tapCallback(event, &capturer) == TapResult::pass,
          "the debugger's tap passes every event");
    check(rig.services.takePosted().empty(), "the debugger posts nothing");
    check(records.size() <= 1, "one event makes at most one record");
    if (event.userData == platform::syntheticEventMarker) {
        check(records.empty(), "marked events are never recorded");
    }
    if (records.empty()) {
        return;
    }
    const core::DebugEvent& record = records.front();
    check(record.eventType == event.type, "the record keeps the type");
    check(record.eventTypeName == core::eventTypeName(event.type), "the record names the type");
    check(record.isInterceptionActive == rig.manager.isRunning(), "the record knows the tap");
    if (event.type == eventType::systemDefined) {
        check(!record.keycode && !record.flags, "system-defined records carry no key code");
        const bool converted = event.system.has_value();
        check(record.subtype.has_value() == converted && record.data1.has_value() == converted,
              "subtype and data1 exactly when the event converts");
        if (converted) {
            check(*record.data1Hex == core::hexWord(event.system->data1), "data1 in hexadecimal");
        }
    } else {
        check(record.keycode.has_value() && record.flags == event.flags,
              "key records carry the code and the flags");
    }
    if (record.interceptionInfo) {
        check(record.decodedInfo.has_value(), "a mapping is named only for a decoded key");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    auto rig = std::make_unique<Rig>();

    std::vector<model::KeyMapping> mappings;
    const auto count = input.ConsumeIntegralInRange<std::size_t>(0, maxMappings);
    for (std::size_t i = 0; i < count; ++i) {
        mappings.push_back(someMapping(input));
    }
    rig->store.setMappings(std::move(mappings));
    if (input.ConsumeBool()) {
        check(rig->manager.start(), "interception starts");
    }
    rig->dispatch.drainAll();
    const bool remapped = input.ConsumeBool();
    rig->store.setCapsLockHIDState(remapped, remapped && input.ConsumeBool());
    rig->services.setEventCreationFails(input.ConsumeIntegralInRange(0, 7) == 0);

    std::vector<core::DebugEvent> records;
    const bool filtersNoise = input.ConsumeBool();
    auto capturer = std::make_unique<core::EventCapturer>(
        rig->services, rig->store, rig->manager, rig->clock, rig->console,
        [&records](const core::DebugEvent& record) { records.push_back(record); },
        [filtersNoise] { return filtersNoise; });
    capturer->start();

    for (std::size_t i = 0; i < maxEvents && input.remaining_bytes() > 0; ++i) {
        const KeyEventRecord event = someEvent(input);
        checkInterception(*rig, event);
        checkCapturer(*rig, *capturer, records, event);
    }

    capturer.reset();
    rig->manager.stop();
    check(rig->services.liveHandles() == 0, "stopping releases every tap and source");
    return 0;
}
