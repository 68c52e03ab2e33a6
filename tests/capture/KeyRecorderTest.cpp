/*
 * Feeds keyboard events to a recorder on a simulated session and checks the key handed to the
 * callback, whether the application still gets the event, and the lines printed. No main queue is
 * involved, so a delivery lands in the fixture's list before the press call returns. Some tests
 * follow the tap through start, stop and failed setup, a table covers the decoding rules event by
 * event, and others play whole key sequences. A recorder takes no events until start() has run.
 */
#include "capture/KeyRecorder.h"

#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "model/KeyCode.h"
#include "model/SystemKeyID.h"
#include "platform/sim/Session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::Modifiers;
using model::RecordedKey;
using model::SourceKey;
using model::SystemKeyID;
using platform::KeyEventRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace eventType = platform::eventType;
namespace flag = model::flag;

RecordedKey systemKey(SystemKeyID key) {
    return {SourceKey::system(key), {}};
}

// The non-coalesced bit is set besides the given flags. It belongs to no modifier, so a plain K
// must still decode without modifiers.
KeyEventRecord keyEvent(std::uint32_t type, int code, std::uint64_t flags = 0) {
    KeyEventRecord event;
    event.type = type;
    event.keyCode = code;
    event.flags = flags | platform::nonCoalescedFlag;
    return event;
}

// Packs the key type above the low 16 bits and the press or release state into them: key type 7
// gives 0x70A00 for a press and 0x70B00 for a release. The default subtype marks a media key; the
// same press with subtype 7 has to pass undecoded.
KeyEventRecord mediaEvent(int keyType, bool up, std::int16_t subtype = 8) {
    KeyEventRecord event;
    event.type = eventType::systemDefined;
    event.system = platform::SystemEventFields{subtype, static_cast<std::int64_t>(keyType) << 16 |
                                                            (up ? 0x0B00 : 0x0A00)};
    return event;
}

// A recorder on its own simulated session, with every delivery kept in order.
class KeyRecorderTest : public ::testing::Test {
protected:
    // The callback appends to the fixture's list, and the returned reference is good only until
    // the next call replaces the recorder.
    KeyRecorder& makeRecorder(bool allowModifiers, bool wasMainTapRunning = false) {
        recorder = std::make_unique<KeyRecorder>(
            session, console, allowModifiers,
            [this](const RecordedKey& key) { recorded.push_back(key); }, wasMainTapRunning);
        return *recorder;
    }

    // Starts a recorder and forgets the start line, so a test sees only what events print.
    KeyRecorder& listening(bool allowModifiers) {
        makeRecorder(allowModifiers).start();
        console.clear();
        return *recorder;
    }

    sim::Session session;
    test::RecordingConsole console;
    std::vector<RecordedKey> recorded;
    // Declared last so that it is destroyed first, while the session, the console and the list its
    // callback writes to still exist.
    std::unique_ptr<KeyRecorder> recorder;
};

TEST_F(KeyRecorderTest, ConstructionMakesNoTapAndKeepsItsFields) {
    const KeyRecorder& made = makeRecorder(true, true);
    EXPECT_TRUE(session.taps().empty());
    EXPECT_FALSE(made.isListening());
    EXPECT_TRUE(made.allowModifiers());
    EXPECT_TRUE(made.wasMainTapRunning());
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(KeyRecorderTest, StartInstallsAnActiveTapAtTheHeadAndStopRemovesIt) {
    // An older listen-only tap is in place first, so index 0 for the new tap shows that it was put
    // ahead, and the id left after stop() shows that only the recorder's own tap was removed.
    auto older = session.createTap(
        platform::TapOption::listenOnly, platform::keyboardEventMask,
        [](const KeyEventRecord&, void*) { return platform::TapResult::pass; }, nullptr);
    KeyRecorder& made = makeRecorder(false);
    made.start();

    EXPECT_THAT(console.lines(), ElementsAre("KeyRecorder: Event tap started successfully"));
    const auto taps = session.taps();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].option, platform::TapOption::defaultFilter);
    EXPECT_TRUE(taps[0].isEnabled);
    EXPECT_TRUE(taps[0].isInRunLoop);
    EXPECT_TRUE(made.isListening());

    made.stop();
    ASSERT_EQ(session.taps().size(), 1u);
    EXPECT_EQ(session.taps()[0].id, older->id());
    EXPECT_FALSE(made.isListening());
    made.stop(); // a second stop is harmless

    session.keyboard().press(rawValue(KeyCode::k));
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(session.delivered().size(), 1u);
    EXPECT_THAT(console.lines(), ElementsAre("KeyRecorder: Event tap started successfully"));
}

// A failed start leaves the recorder without a tap, so keys go to the application as usual, and
// stop() has nothing to undo and prints nothing.
TEST_F(KeyRecorderTest, UntrustedSessionPrintsTheFailureAndLetsKeysPass) {
    session.setTrusted(false);
    KeyRecorder& made = makeRecorder(false);
    made.start();

    EXPECT_THAT(console.lines(),
                ElementsAre("KeyRecorder: Failed to create event tap - check Accessibility "
                            "permission"));
    EXPECT_TRUE(session.taps().empty());
    EXPECT_FALSE(made.isListening());
    session.keyboard().press(rawValue(KeyCode::k));
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(session.delivered().size(), 1u);
    made.stop();
    EXPECT_EQ(console.lines().size(), 1u);
}

// Without a run loop source the tap cannot receive events, so start() keeps it but neither enables
// it nor prints success or failure. isListening() is false although a tap is held, so stop() has
// to release the tap without relying on that answer.
TEST_F(KeyRecorderTest, WithoutARunLoopSourceTheTapIsHeldButNeverEnabled) {
    session.setRunLoopSourceCreationFails(true);
    KeyRecorder& made = makeRecorder(false);
    made.start();

    EXPECT_TRUE(console.lines().empty());
    ASSERT_EQ(session.taps().size(), 1u);
    EXPECT_FALSE(session.taps()[0].isEnabled);
    EXPECT_FALSE(made.isListening());
    session.keyboard().press(rawValue(KeyCode::k));
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(session.delivered().size(), 1u);
    made.stop();
    EXPECT_TRUE(session.taps().empty());
}

// One event through the session: what is delivered, whether the application still gets the
// event, and every line printed.
struct EventCase {
    const char* name;
    bool allowModifiers;
    KeyEventRecord event;
    std::optional<RecordedKey> delivered;
    // Kept apart from the delivered key because the two can differ: Fn is swallowed without being
    // delivered.
    bool passes;
    std::vector<std::string> lines;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

// Printed with the numeric event type before decoding, so events that pass leave the line as well:
// 10 for key down, 11 for key up, 12 for changed flags, 14 for system-defined.
const std::string received = "KeyRecorder: Received event type: ";

std::vector<EventCase> eventCases() {
    const std::uint64_t commandShift = flag::command | flag::shift;
    // Adds Caps Lock and Fn to the four recordable modifiers, to show that these two bits are left
    // out of the recorded key.
    const std::uint64_t everything = flag::command | flag::option | flag::control | flag::shift |
                                     flag::alphaShift | flag::function;
    // Key downs are decoded from the key code: 40 is K, 0 is A, and 10 has no key, so it passes.
    // Flags become modifiers only when these are allowed. A lone modifier passes in that mode;
    // otherwise its code alone names it, which is why code 56 with no flags, a release, still
    // delivers Left Shift. Codes 0 and 10 are not modifiers and pass as flag changes. A system
    // event needs the right subtype, a press state and a known key type; key type 8 and an event
    // without system fields both pass.
    return {
        {"CommandShiftKWithModifiers",
         true,
         keyEvent(eventType::keyDown, 40, commandShift),
         test::recordedKey(KeyCode::k, {.command = true, .shift = true}),
         false,
         {received + "10", "KeyRecorder: Got keyDown event", "KeyRecorder: Decoded key: K"}},
        {"CapsLockAndFnAddNothing",
         true,
         keyEvent(eventType::keyDown, 40, flag::alphaShift | flag::function),
         test::recordedKey(KeyCode::k),
         false,
         {received + "10", "KeyRecorder: Got keyDown event", "KeyRecorder: Decoded key: K"}},
        {"EveryFlagWithoutModifiers",
         false,
         keyEvent(eventType::keyDown, 40, everything),
         test::recordedKey(KeyCode::k),
         false,
         {received + "10", "KeyRecorder: Got keyDown event", "KeyRecorder: Decoded key: K"}},
        {"AllFourModifiers",
         true,
         keyEvent(eventType::keyDown, 0, everything),
         test::recordedKey(KeyCode::a, {true, true, true, true}),
         false,
         {received + "10", "KeyRecorder: Got keyDown event", "KeyRecorder: Decoded key: A"}},
        {"KeyDownOutsideTheVocabulary",
         true,
         keyEvent(eventType::keyDown, 10),
         std::nullopt,
         true,
         {received + "10", "KeyRecorder: Got keyDown event"}},
        {"KeyUpPasses",
         false,
         keyEvent(eventType::keyUp, 40),
         std::nullopt,
         true,
         {received + "11"}},
        {"ModifierPassesWhenModifiersAllowed",
         true,
         keyEvent(eventType::flagsChanged, 58, flag::option),
         std::nullopt,
         true,
         {received + "12"}},
        {"LeftOptionAlone",
         false,
         keyEvent(eventType::flagsChanged, 58, flag::option),
         test::recordedKey(KeyCode::leftOption),
         false,
         {received + "12", "KeyRecorder: Decoded modifier: Left Option"}},
        {"CapsLockAlone",
         false,
         keyEvent(eventType::flagsChanged, 57, flag::alphaShift),
         test::recordedKey(KeyCode::capsLock),
         false,
         {received + "12", "KeyRecorder: Decoded modifier: Caps Lock"}},
        {"ModifierReleaseDecodesLikeItsPress",
         false,
         keyEvent(eventType::flagsChanged, 56),
         test::recordedKey(KeyCode::leftShift),
         false,
         {received + "12", "KeyRecorder: Decoded modifier: Left Shift"}},
        {"RightCommand",
         false,
         keyEvent(eventType::flagsChanged, 54, flag::command),
         test::recordedKey(KeyCode::rightCommand),
         false,
         {received + "12", "KeyRecorder: Decoded modifier: Right Command"}},
        {"FnIsSwallowedButNotDelivered",
         false,
         keyEvent(eventType::flagsChanged, 63, flag::function),
         std::nullopt,
         false,
         {received + "12", "KeyRecorder: Decoded modifier: Fn"}},
        {"FlagsChangedOfAnOrdinaryKey",
         false,
         keyEvent(eventType::flagsChanged, 0),
         std::nullopt,
         true,
         {received + "12"}},
        {"FlagsChangedOutsideTheVocabulary",
         false,
         keyEvent(eventType::flagsChanged, 10),
         std::nullopt,
         true,
         {received + "12"}},
        {"MutePress",
         false,
         mediaEvent(7, false),
         systemKey(SystemKeyID::mute),
         false,
         {received + "14", "KeyRecorder: Got system-defined event",
          "KeyRecorder: Decoded system key: Mute"}},
        {"MediaKeyIgnoresModifiersAllowed",
         true,
         mediaEvent(16, false),
         systemKey(SystemKeyID::playPause),
         false,
         {received + "14", "KeyRecorder: Got system-defined event",
          "KeyRecorder: Decoded system key: Play/Pause"}},
        {"MuteRelease",
         false,
         mediaEvent(7, true),
         std::nullopt,
         true,
         {received + "14", "KeyRecorder: Got system-defined event"}},
        {"OtherSubtype",
         false,
         mediaEvent(7, false, 7),
         std::nullopt,
         true,
         {received + "14", "KeyRecorder: Got system-defined event"}},
        {"KeyTypeOutsideTheVocabulary",
         false,
         mediaEvent(8, false),
         std::nullopt,
         true,
         {received + "14", "KeyRecorder: Got system-defined event"}},
        {"UnconvertibleSystemEvent",
         false,
         KeyEventRecord{.type = eventType::systemDefined},
         std::nullopt,
         true,
         {received + "14", "KeyRecorder: Got system-defined event"}},
    };
}

class KeyRecorderEventTest : public KeyRecorderTest,
                             public ::testing::WithParamInterface<EventCase> {};

TEST_P(KeyRecorderEventTest, DecodesSwallowsAndPrintsAsTheTableSays) {
    const EventCase& c = GetParam();
    listening(c.allowModifiers);
    session.hardwareEvent(c.event);

    if (c.delivered) {
        EXPECT_THAT(recorded, ElementsAre(*c.delivered));
    } else {
        EXPECT_TRUE(recorded.empty());
    }
    // One event went in, so a count of zero means that the recorder swallowed it.
    EXPECT_EQ(session.delivered().size(), c.passes ? 1u : 0u);
    EXPECT_THAT(console.lines(), ElementsAreArray(c.lines));
}

// The row names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(KeyRecorderEvents, KeyRecorderEventTest, ::testing::ValuesIn(eventCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Six events come in and five go out: both modifier presses pass, K's press is recorded and
// swallowed, and its release and both modifier releases pass. The application therefore sees a key
// up with no key down before it.
TEST_F(KeyRecorderTest, CommandShiftKFromTheKeyboardLeavesOnlyTheKeyDownSwallowed) {
    listening(true);
    auto& keyboard = session.keyboard();
    keyboard.press(rawValue(KeyCode::leftCommand));
    keyboard.press(rawValue(KeyCode::leftShift));
    keyboard.press(rawValue(KeyCode::k));
    keyboard.release(rawValue(KeyCode::k));
    keyboard.release(rawValue(KeyCode::leftShift));
    keyboard.release(rawValue(KeyCode::leftCommand));

    ASSERT_THAT(recorded,
                ElementsAre(test::recordedKey(KeyCode::k, {.command = true, .shift = true})));
    EXPECT_EQ(recorded[0].displayString(), "⇧⌘K");
    std::vector<std::uint32_t> passed;
    for (const sim::Delivery& delivery : session.delivered()) {
        passed.push_back(delivery.event.type);
    }
    EXPECT_THAT(passed,
                ElementsAre(eventType::flagsChanged, eventType::flagsChanged, eventType::keyUp,
                            eventType::flagsChanged, eventType::flagsChanged));
}

// Each modifier press is a recording of its own in this mode, and K comes out plain although
// Command and Shift are still held. The modifiers stay down to the end, as a release would be
// delivered like a press.
TEST_F(KeyRecorderTest, WithoutModifiersTheChordDeliversEachKeyAndAPlainK) {
    listening(false);
    auto& keyboard = session.keyboard();
    keyboard.press(rawValue(KeyCode::leftCommand));
    keyboard.press(rawValue(KeyCode::leftShift));
    keyboard.press(rawValue(KeyCode::k));
    keyboard.release(rawValue(KeyCode::k));

    EXPECT_THAT(recorded,
                ElementsAre(test::recordedKey(KeyCode::leftCommand),
                            test::recordedKey(KeyCode::leftShift), test::recordedKey(KeyCode::k)));
    ASSERT_EQ(session.delivered().size(), 1u);
    EXPECT_EQ(session.delivered()[0].event.type, eventType::keyUp);
}

// The recorder does not stop after its first key; until its owner ends the recording, a held key
// delivers again with each repeat.
TEST_F(KeyRecorderTest, AutorepeatDeliversAgainUntilTheOwnerStops) {
    listening(false);
    session.keyboard().press(rawValue(KeyCode::a));
    session.keyboard().autorepeat(rawValue(KeyCode::a));
    EXPECT_THAT(recorded,
                ElementsAre(test::recordedKey(KeyCode::a), test::recordedKey(KeyCode::a)));
}

TEST_F(KeyRecorderTest, EveryMediaKeyRecordsOnPressAndPassesOnRelease) {
    listening(false);
    for (const SystemKeyID key : model::allSystemKeys()) {
        SCOPED_TRACE(std::string(model::displayName(key)));
        // Both lists are emptied for each key, so the counts after the release belong to this key
        // alone: still one recording, and one event passed on, the release.
        recorded.clear();
        session.clearDelivered();
        session.keyboard().pressSystemKey(rawValue(key));
        EXPECT_THAT(recorded, ElementsAre(systemKey(key)));
        EXPECT_TRUE(session.delivered().empty());

        session.keyboard().releaseSystemKey(rawValue(key));
        EXPECT_EQ(recorded.size(), 1u);
        EXPECT_EQ(session.delivered().size(), 1u);
    }
}

TEST_F(KeyRecorderTest, ADisabledTapIsNotEnabledAgain) {
    listening(false);
    // The callback learns of the disabling through an event of this type. It is printed like any
    // other, as 4294967294 or 0xFFFFFFFE, but the recorder does not switch its tap back on, so the
    // key pressed next goes unrecorded.
    session.disableTap(session.taps()[0].id, eventType::tapDisabledByTimeout);

    EXPECT_THAT(console.lines(), ElementsAre(received + "4294967294"));
    EXPECT_FALSE(session.taps()[0].isEnabled);
    session.keyboard().press(rawValue(KeyCode::a));
    EXPECT_TRUE(recorded.empty());
}

TEST(KeyRecorderCallbackTest, PassesEventsWithoutARecorder) {
    const KeyEventRecord event = keyEvent(eventType::keyDown, 0);
    // The second argument is where the callback gets its recorder. With null there is nothing to
    // decode or deliver to, so the event has to pass.
    EXPECT_EQ(KeyRecorder::tapCallback(event, nullptr), platform::TapResult::pass);
}

} // namespace
} // namespace velmora::core
