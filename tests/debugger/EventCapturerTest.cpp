// The debugger's capturer: what it makes of each kind of event, which mapping it names, and
// its tap's life on the simulated session.
#include "debugger/EventCapturer.h"

#include "DebuggerTestSupport.h"
#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::test {
namespace {

using core::DebugEvent;
using core::EventCapturer;
using platform::KeyEventRecord;
using platform::TapOption;
namespace eventType = platform::eventType;

constexpr std::uint64_t hardware = platform::nonCoalescedFlag;

// The engine on a simulated session, and a capturer that keeps what it hands over.
struct Rig {
    explicit Rig(HarnessOptions options = {})
        : engine(std::move(options))
        , capturer(
              engine.session, *engine.store, *engine.tapManager, clock, engine.console,
              [this](const DebugEvent& event) { records.push_back(event); },
              [this] { return filterNoise; }) {}

    std::optional<DebugEvent> decodeOne(const KeyEventRecord& event) {
        records.clear();
        capturer.handleEvent(event);
        if (records.empty()) {
            return std::nullopt;
        }
        DebugEvent record = records.front();
        record.id = {};
        record.timestamp = 0;
        return record;
    }

    std::size_t listenOnlyTaps() const {
        const auto taps = engine.session.taps();
        return static_cast<std::size_t>(std::count_if(taps.begin(), taps.end(), [](const auto& t) {
            return t.option == TapOption::listenOnly;
        }));
    }

    EngineHarness engine;
    FakeClock clock;
    bool filterNoise = true;
    std::vector<DebugEvent> records;
    EventCapturer capturer;
};

DebugEvent keyRecord(std::uint32_t type, std::string name, std::int64_t code, std::uint64_t flags,
                     std::optional<std::string> decoded,
                     std::optional<std::string> interception = std::nullopt) {
    DebugEvent record;
    record.eventType = type;
    record.eventTypeName = std::move(name);
    record.keycode = code;
    record.flags = flags;
    record.decodedInfo = std::move(decoded);
    record.interceptionInfo = std::move(interception);
    return record;
}

DebugEvent systemRecord(std::int64_t subtype, std::int64_t data1, std::string hex,
                        std::optional<std::string> decoded,
                        std::optional<std::string> interception = std::nullopt) {
    DebugEvent record;
    record.eventType = eventType::systemDefined;
    record.eventTypeName = "systemDefined";
    record.subtype = subtype;
    record.data1 = data1;
    record.data1Hex = std::move(hex);
    record.decodedInfo = std::move(decoded);
    record.interceptionInfo = std::move(interception);
    return record;
}

DebugEvent typeOnly(std::uint32_t type, std::string name) {
    DebugEvent record;
    record.eventType = type;
    record.eventTypeName = std::move(name);
    return record;
}

struct DecodeCase {
    std::string name;
    KeyEventRecord event;
    bool filterNoise;
    std::optional<DebugEvent> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class DebuggerDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DebuggerDecoding, MakesTheRecordOrDropsTheEvent) {
    const DecodeCase& c = GetParam();
    Rig rig;
    rig.filterNoise = c.filterNoise;
    EXPECT_EQ(rig.decodeOne(c.event), c.expected);
}

const std::int64_t volumeUpDown = mediaData1(0, false);
const std::int64_t unknownMediaKey = mediaData1(8, false);

INSTANTIATE_TEST_SUITE_P(
    EachType, DebuggerDecoding,
    ::testing::Values(
        DecodeCase{"keyDown", keyEvent(eventType::keyDown, 0), true,
                   keyRecord(eventType::keyDown, "keyDown", 0, hardware, "→ A")},
        DecodeCase{"keyUpWithShift", keyEvent(eventType::keyUp, 40, 0x20100), true,
                   keyRecord(eventType::keyUp, "keyUp", 40, 0x20100, "→ K")},
        DecodeCase{"flagsChangedLeftShift", keyEvent(eventType::flagsChanged, 56, 0x20100), true,
                   keyRecord(eventType::flagsChanged, "flagsChanged", 56, 0x20100,
                             "→ Left Shift")},
        DecodeCase{"emptyFlagsChangedFiltered", keyEvent(eventType::flagsChanged, 0, 0), true,
                   std::nullopt},
        DecodeCase{"emptyFlagsChangedRaw", keyEvent(eventType::flagsChanged, 0, 0), false,
                   keyRecord(eventType::flagsChanged, "flagsChanged", 0, 0, "→ A")},
        DecodeCase{"flagsChangedOfAWithHardwareBitIsNoNoise",
                   keyEvent(eventType::flagsChanged, 0, hardware), true,
                   keyRecord(eventType::flagsChanged, "flagsChanged", 0, hardware, "→ A")},
        DecodeCase{"keyCodeOutsideTheVocabulary", keyEvent(eventType::keyDown, 10), true,
                   keyRecord(eventType::keyDown, "keyDown", 10, hardware, std::nullopt)},
        DecodeCase{"volumeUp", systemEvent(8, volumeUpDown), true,
                   systemRecord(8, volumeUpDown, "0xa00", "→ Volume Up")},
        DecodeCase{"mediaKeyOutsideTheVocabulary", systemEvent(8, unknownMediaKey), true,
                   systemRecord(8, unknownMediaKey, "0x80a00", std::nullopt)},
        DecodeCase{"subtype7Filtered", systemEvent(7, 0), true, std::nullopt},
        DecodeCase{"subtype18Filtered", systemEvent(18, 0), true, std::nullopt},
        DecodeCase{"subtype19Filtered", systemEvent(19, 0), true, std::nullopt},
        DecodeCase{"subtype211Filtered", systemEvent(211, 0x1234), true, std::nullopt},
        DecodeCase{"subtype7Raw", systemEvent(7, 0), false,
                   systemRecord(7, 0, "0x0", std::nullopt)},
        DecodeCase{"subtype211Raw", systemEvent(211, 0x1234), false,
                   systemRecord(211, 0x1234, "0x1234", std::nullopt)},
        DecodeCase{"otherSubtypeIsNoNoise", systemEvent(16, 0x7f), true,
                   systemRecord(16, 0x7f, "0x7f", std::nullopt)},
        DecodeCase{"negativeData1", systemEvent(16, -255), true,
                   systemRecord(16, -255, "0x-ff", std::nullopt)},
        DecodeCase{"notConvertible",
                   [] {
                       KeyEventRecord event = systemEvent(8, volumeUpDown);
                       event.system.reset();
                       return event;
                   }(),
                   true, typeOnly(eventType::systemDefined, "systemDefined")},
        DecodeCase{"disabledNotice", keyEvent(eventType::tapDisabledByTimeout, 0, 0), true,
                   keyRecord(eventType::tapDisabledByTimeout, "unknown", 0, 0, "→ A")},
        DecodeCase{"ownPostedEvent",
                   [] {
                       KeyEventRecord event = keyEvent(eventType::keyDown, 11, 0);
                       event.userData = platform::syntheticEventMarker;
                       return event;
                   }(),
                   false, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DebuggerDecoding, MediaKeysAreNeverNoiseWhateverTheFilter) {
    Rig rig;
    for (const bool filter : {true, false}) {
        rig.filterNoise = filter;
        EXPECT_TRUE(rig.decodeOne(systemEvent(8, mediaData1(0, true)))) << filter;
    }
}

TEST(DebuggerDecoding, CompletesEachRecordWithAFreshIdTheTimeAndTheInterceptionState) {
    Rig rig;
    rig.capturer.handleEvent(keyEvent(eventType::keyDown, 0));
    rig.clock.time = 1'700'000'123.5;
    rig.engine.tapManager->start();
    rig.capturer.handleEvent(keyEvent(eventType::keyDown, 0));

    ASSERT_EQ(rig.records.size(), 2U);
    EXPECT_NE(rig.records[0].id, rig.records[1].id);
    EXPECT_NE(rig.records[0].id, model::Uuid());
    EXPECT_EQ(rig.records[0].timestamp, 1'700'000'000.25);
    EXPECT_EQ(rig.records[1].timestamp, 1'700'000'123.5);
    EXPECT_FALSE(rig.records[0].isInterceptionActive);
    EXPECT_TRUE(rig.records[1].isInterceptionActive);
}

TEST(DebuggerDecoding, TheFilterIsAskedForEveryEvent) {
    Rig rig;
    rig.capturer.handleEvent(systemEvent(7, 0));
    rig.filterNoise = false;
    rig.capturer.handleEvent(systemEvent(7, 0));
    rig.filterNoise = true;
    rig.capturer.handleEvent(systemEvent(7, 0));
    EXPECT_EQ(rig.records.size(), 1U);
}

// ---- The mapping that would act ------------------------------------------------------------

struct CapsLockState {
    bool remapped;
    bool direct;
};

struct InterceptionCase {
    std::string name;
    std::vector<std::string_view> mappings;
    CapsLockState capsLock;
    KeyEventRecord event;
    std::optional<std::int64_t> keycode;
    std::optional<std::string> decoded;
    std::optional<std::string> interception;
};

void PrintTo(const InterceptionCase& c, std::ostream* out) {
    *out << c.name;
}

class DebuggerInterception : public ::testing::TestWithParam<InterceptionCase> {};

TEST_P(DebuggerInterception, NamesTheMappingThatActsOnTheKey) {
    const InterceptionCase& c = GetParam();
    std::vector<model::KeyMapping> list;
    for (const auto notation : c.mappings) {
        list.push_back(mapping(notation));
    }
    Rig rig({.mappings = list});
    rig.engine.store->setCapsLockHIDState(c.capsLock.remapped, c.capsLock.direct);

    const auto record = rig.decodeOne(c.event);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->keycode, c.keycode);
    EXPECT_EQ(record->decodedInfo, c.decoded);
    EXPECT_EQ(record->interceptionInfo, c.interception);
}

constexpr CapsLockState noRemap{false, false};
constexpr CapsLockState f18Intermediate{true, false};
constexpr CapsLockState direct{true, true};

INSTANTIATE_TEST_SUITE_P(
    Mappings, DebuggerInterception,
    ::testing::Values(InterceptionCase{"f18StandsForCapsLockUnderTheIntermediate",
                                       {"capsLock -> cmd+shift+k"},
                                       f18Intermediate,
                                       keyEvent(eventType::keyDown, 79),
                                       57,
                                       "→ Caps Lock",
                                       "⚡ HID → ⇧⌘K"},
                      InterceptionCase{"f18KeyUpToo",
                                       {"capsLock -> cmd+shift+k"},
                                       f18Intermediate,
                                       keyEvent(eventType::keyUp, 79),
                                       57,
                                       "→ Caps Lock",
                                       "⚡ HID → ⇧⌘K"},
                      InterceptionCase{"f18IsItselfUnderTheDirectRemapping",
                                       {"capsLock -> escape"},
                                       direct,
                                       keyEvent(eventType::keyDown, 79),
                                       79,
                                       "→ F18",
                                       std::nullopt},
                      InterceptionCase{"f18IsItselfWithoutARemapping",
                                       {"capsLock -> cmd+shift+k", "f18 -> a"},
                                       noRemap,
                                       keyEvent(eventType::keyDown, 79),
                                       79,
                                       "→ F18",
                                       "⚡ Tap → A"},
                      InterceptionCase{"capsLockByTheTapWithoutARemapping",
                                       {"capsLock -> escape"},
                                       noRemap,
                                       keyEvent(eventType::flagsChanged, 57, 0x10100),
                                       57,
                                       "→ Caps Lock",
                                       "⚡ Tap → Escape"},
                      InterceptionCase{
                          "capsLockTheFirstEnabledMappingCounts",
                          {"capsLock -> escape off", "capsLock -> block", "capsLock -> tab"},
                          f18Intermediate,
                          keyEvent(eventType::keyDown, 79),
                          57,
                          "→ Caps Lock",
                          "⚡ HID → Block"},
                      InterceptionCase{"blockedKey",
                                       {"a -> block"},
                                       noRemap,
                                       keyEvent(eventType::keyDown, 0),
                                       0,
                                       "→ A",
                                       "⚡ Tap → Block"},
                      InterceptionCase{"disabledMappingActsOnNothing",
                                       {"a -> block off"},
                                       noRemap,
                                       keyEvent(eventType::keyDown, 0),
                                       0,
                                       "→ A",
                                       std::nullopt},
                      InterceptionCase{"modifierKey",
                                       {"leftShift -> escape"},
                                       noRemap,
                                       keyEvent(eventType::flagsChanged, 56, 0x20100),
                                       56,
                                       "→ Left Shift",
                                       "⚡ Tap → Escape"},
                      InterceptionCase{"mediaKey",
                                       {"sys.volumeUp -> block"},
                                       noRemap,
                                       systemEvent(8, mediaData1(0, false)),
                                       std::nullopt,
                                       "→ Volume Up",
                                       "⚡ Tap → Block"},
                      InterceptionCase{"mediaKeyOfARegularKeyName",
                                       {"missionControl -> a"},
                                       noRemap,
                                       systemEvent(8, mediaData1(4, false)),
                                       std::nullopt,
                                       "→ Mission Control",
                                       std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DebuggerInterception, TargetDescriptions) {
    using model::KeyCode;
    using model::TargetAction;
    const model::Modifiers none;
    const model::Modifiers all{.command = true, .option = true, .control = true, .shift = true};
    EXPECT_EQ(EventCapturer::targetDescription(TargetAction::key(KeyCode::escape)), "Escape");
    EXPECT_EQ(EventCapturer::targetDescription(TargetAction::block()), "Block");
    EXPECT_EQ(EventCapturer::targetDescription(
                  TargetAction::combination(KeyCode::k, {.command = true, .shift = true})),
              "⇧⌘K");
    EXPECT_EQ(EventCapturer::targetDescription(TargetAction::combination(KeyCode::a, all)),
              "⌃⌥⇧⌘A");
    EXPECT_EQ(EventCapturer::targetDescription(TargetAction::combination(KeyCode::escape, none)),
              "Escape");
}

// ---- The tap ---------------------------------------------------------------------------------

TEST(DebuggerTap, StartInstallsAnEnabledListenOnlyTapAndStopRemovesIt) {
    Rig rig;
    EXPECT_TRUE(rig.capturer.start());
    const auto taps = rig.engine.session.taps();
    ASSERT_EQ(taps.size(), 1U);
    EXPECT_EQ(taps[0].option, TapOption::listenOnly);
    EXPECT_TRUE(taps[0].isEnabled);
    EXPECT_TRUE(taps[0].isInRunLoop);
    EXPECT_TRUE(rig.capturer.isCapturing());

    rig.capturer.stop();
    EXPECT_TRUE(rig.engine.session.taps().empty());
    EXPECT_FALSE(rig.capturer.isCapturing());
}

TEST(DebuggerTap, ListensWithoutChangingAnything) {
    Rig rig;
    rig.capturer.start();
    rig.engine.session.keyboard().press(0);
    rig.engine.session.keyboard().release(0);
    rig.engine.session.keyboard().pressSystemKey(0);

    EXPECT_EQ(rig.records.size(), 3U);
    EXPECT_EQ(rig.engine.appLines(), (std::vector<std::string>{"keyDown a 0x100", "keyUp a 0x100",
                                                               "systemDefined sys.volumeUp down"}));
}

TEST(DebuggerTap, WithoutPermissionSaysSoOncePerStartAndRecordsNothing) {
    Rig rig({.trusted = false});
    EXPECT_FALSE(rig.capturer.start());
    EXPECT_FALSE(rig.capturer.start());
    rig.engine.session.keyboard().press(0);

    EXPECT_EQ(rig.engine.console.count("DebugView: Failed to create event tap"), 2U);
    EXPECT_TRUE(rig.engine.session.taps().empty());
    EXPECT_TRUE(rig.records.empty());
}

TEST(DebuggerTap, WithoutARunLoopSourceTheTapStaysDisabledAndSilent) {
    Rig rig;
    rig.engine.session.setRunLoopSourceCreationFails(true);
    EXPECT_FALSE(rig.capturer.start());
    rig.engine.session.keyboard().press(0);

    const auto taps = rig.engine.session.taps();
    ASSERT_EQ(taps.size(), 1U);
    EXPECT_FALSE(taps[0].isEnabled);
    EXPECT_TRUE(rig.records.empty());
    EXPECT_TRUE(rig.engine.console.lines().empty());
}

TEST(DebuggerTap, ADisabledTapReportsTheNoticeAndStaysOff) {
    Rig rig;
    rig.capturer.start();
    rig.engine.session.disableTap(rig.engine.session.taps()[0].id,
                                  eventType::tapDisabledByUserInput);
    rig.engine.session.keyboard().press(0);

    ASSERT_EQ(rig.records.size(), 1U);
    EXPECT_EQ(rig.records[0].eventTypeName, "unknown");
    EXPECT_FALSE(rig.engine.session.taps()[0].isEnabled);
}

TEST(DebuggerTap, GoesWithItsCapturer) {
    Rig rig;
    {
        EventCapturer shortLived(
            rig.engine.session, *rig.engine.store, *rig.engine.tapManager, rig.clock,
            rig.engine.console, [](const DebugEvent&) {}, [] { return true; });
        shortLived.start();
        EXPECT_EQ(rig.listenOnlyTaps(), 1U);
    }
    EXPECT_EQ(rig.listenOnlyTaps(), 0U);
    rig.engine.session.keyboard().press(0); // no dangling callback
    EXPECT_EQ(rig.engine.appLines().size(), 1U);
}

// ---- With interception on the same session ---------------------------------------------------

TEST(DebuggerTap, SeesTheHardwareKeyAndNeverTheReplacementsPosted) {
    Rig rig({.mappings = mappings({"a -> b", "leftShift -> cmd+k"})});
    rig.engine.tapManager->start();
    rig.engine.settle();
    rig.capturer.start(); // the newest tap: it sees each event before interception does

    auto& keyboard = rig.engine.session.keyboard();
    keyboard.press(0);
    keyboard.release(0);
    keyboard.press(56);
    keyboard.release(56);

    std::vector<std::string> seen;
    for (const DebugEvent& record : rig.records) {
        seen.push_back(record.eventTypeName + " " + std::to_string(*record.keycode) + " " +
                       record.interceptionInfo.value_or("-"));
        EXPECT_TRUE(record.isInterceptionActive);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"keyDown 0 ⚡ Tap → B", "keyUp 0 ⚡ Tap → B",
                                              "flagsChanged 56 ⚡ Tap → ⌘K",
                                              "flagsChanged 56 ⚡ Tap → ⌘K"}));
    EXPECT_EQ(rig.engine.appLines(),
              (std::vector<std::string>{"keyDown b 0x0", "keyUp b 0x0", "keyDown k 0x100000",
                                        "keyUp k 0x100000"}));
}

TEST(DebuggerTap, CapsLockUnderTheF18IntermediateThroughTheHidLayer) {
    Rig rig({.mappings = mappings({"capsLock -> cmd+shift+k"})});
    rig.engine.tapManager->start();
    rig.engine.settle(); // the stand-in installs Caps Lock -> F18 and the store records it
    ASSERT_TRUE(rig.engine.store->isCapsLockHIDRemapped());
    rig.capturer.start();

    rig.engine.session.keyboard().press(57);
    rig.engine.session.keyboard().release(57);

    ASSERT_EQ(rig.records.size(), 2U);
    for (const DebugEvent& record : rig.records) {
        EXPECT_EQ(record.keycode, 57);
        EXPECT_EQ(record.decodedInfo, "→ Caps Lock");
        EXPECT_EQ(record.interceptionInfo, "⚡ HID → ⇧⌘K");
    }
    EXPECT_EQ(rig.records[0].eventTypeName, "keyDown");
    EXPECT_EQ(rig.records[1].eventTypeName, "keyUp");
}

TEST(DebuggerTap, ConversionFailureOfTheSessionGivesTheTypeFieldsOnly) {
    Rig rig;
    rig.capturer.start();
    rig.engine.session.setSystemEventConversionFails(true);
    rig.engine.session.keyboard().pressSystemKey(0);

    ASSERT_EQ(rig.records.size(), 1U);
    DebugEvent record = rig.records[0];
    record.id = {};
    record.timestamp = 0;
    EXPECT_EQ(record, typeOnly(eventType::systemDefined, "systemDefined"));
}

} // namespace
} // namespace velmora::test
