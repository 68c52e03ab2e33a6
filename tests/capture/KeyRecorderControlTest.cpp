/*
 * Runs a recorder control inside a simulated engine and checks how a recording trades places with
 * key interception. A key press goes through the recorder's event tap, which queues a delivery on
 * the main queue; settle() runs that queue, and then the control takes the key, drops its recorder
 * and restarts interception if it was on before. A test therefore calls settle() between a key
 * press and the checks on its result, while cancelling or destroying the control resumes
 * interception at once.
 */
#include "capture/KeyRecorderControl.h"

#include "EngineHarness.h"
#include "MappingNotation.h"
#include "model/KeyCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::RecordedKey;
using model::SourceKey;
using platform::TapOption;

// The recorder prints this same text behind a "KeyRecorder: " prefix, so the counts and lookups
// below rely on the console comparing whole lines.
const char* const started = "Event tap started successfully";
const char* const stopped = "Event tap stopped";

class KeyRecorderControlTest : public ::testing::Test {
protected:
    explicit KeyRecorderControlTest(test::HarnessOptions options = {})
        : harness(std::move(options)) {}

    std::unique_ptr<KeyRecorderControl> makeControl(bool allowModifiers) {
        return std::make_unique<KeyRecorderControl>(harness.session, *harness.tapManager,
                                                    harness.dispatch, harness.console,
                                                    allowModifiers, "Click to record");
    }

    // Clearing the console drops the line of this first start, so a later count of one for
    // `started` has to come from a resume.
    void startInterception() {
        ASSERT_TRUE(harness.tapManager->start());
        harness.settle();
        harness.console.clear();
    }

    // For a letter key only the press queues a delivery; the release passes the recorder, so one
    // call adds one entry to the main queue.
    void tap(KeyCode key) {
        harness.session.keyboard().press(rawValue(key));
        harness.session.keyboard().release(rawValue(key));
    }

    // Counts the taps that can swallow events, whoever owns them and whether enabled or not;
    // listen-only taps are left out. The recorder's tap and interception's are both of this kind,
    // so a count of one during and after a recording shows that one has replaced the other.
    std::size_t activeTaps() const {
        std::size_t count = 0;
        for (const auto& state : harness.session.taps()) {
            count += state.option == TapOption::defaultFilter ? 1 : 0;
        }
        return count;
    }

    test::EngineHarness harness;
};

TEST_F(KeyRecorderControlTest, ARecordingPausesInterceptionAndResumesItOnceTheKeyArrives) {
    startInterception();
    auto control = makeControl(false);
    control->startRecording();

    EXPECT_TRUE(control->isRecording());
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(harness.console.count(stopped), 1u);
    EXPECT_EQ(activeTaps(), 1u); // the recorder's own
    ASSERT_NE(control->recorder(), nullptr);
    EXPECT_TRUE(control->recorder()->wasMainTapRunning());

    tap(KeyCode::k);
    // The delivery waits on the main queue: nothing changes inside the tap callback.
    EXPECT_TRUE(control->isRecording());
    EXPECT_EQ(control->recordedKey(), std::nullopt);

    harness.settle();
    EXPECT_FALSE(control->isRecording());
    EXPECT_EQ(control->recordedKey(), test::recordedKey(KeyCode::k));
    EXPECT_EQ(control->recorder(), nullptr);
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(harness.console.count(started), 1u);
    EXPECT_EQ(activeTaps(), 1u); // interception's, the recorder's is gone
}

TEST_F(KeyRecorderControlTest, InterceptionThatWasOffStaysOff) {
    auto control = makeControl(false);
    control->startRecording();
    // The recorder remembers whether interception was running at the start; false means that the
    // end of the recording must not start it.
    EXPECT_FALSE(control->recorder()->wasMainTapRunning());
    tap(KeyCode::k);
    harness.settle();

    EXPECT_EQ(control->recordedKey(), test::recordedKey(KeyCode::k));
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_FALSE(harness.console.contains(started));
    EXPECT_FALSE(harness.console.contains(stopped));
    EXPECT_EQ(activeTaps(), 0u);
}

TEST_F(KeyRecorderControlTest, CancelKeepsThePreviousKeyAndResumesInterception) {
    startInterception();
    auto control = makeControl(false);
    control->setRecordedKey(test::recordedKey(KeyCode::a));
    control->toggleRecording();
    EXPECT_TRUE(control->isRecording());
    // The second toggle cancels, and no settle() is needed: interception is running again as soon
    // as the call returns.
    control->toggleRecording();

    EXPECT_FALSE(control->isRecording());
    EXPECT_EQ(control->recordedKey(), test::recordedKey(KeyCode::a));
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(harness.console.count(started), 1u);
    EXPECT_EQ(activeTaps(), 1u);
}

TEST_F(KeyRecorderControlTest, TheLastQueuedDeliveryDecidesAndInterceptionResumesOnce) {
    startInterception();
    auto control = makeControl(false);
    control->startRecording();
    tap(KeyCode::k);
    // The recorder keeps listening until the first delivery runs, so L is queued behind K. K's
    // delivery ends the recording and resumes interception; L's still replaces the key but must
    // not resume a second time.
    tap(KeyCode::l);
    ASSERT_EQ(harness.dispatch.pendingMain(), 2u);
    harness.settle();

    EXPECT_EQ(control->recordedKey(), test::recordedKey(KeyCode::l));
    EXPECT_FALSE(control->isRecording());
    EXPECT_EQ(harness.console.count(started), 1u);
    EXPECT_EQ(activeTaps(), 1u);
}

TEST_F(KeyRecorderControlTest, AKeyPickedDuringARecordingStaysUntilTheRecordingDeliversOne) {
    auto control = makeControl(true);
    control->startRecording();
    control->setRecordedKey(test::recordedKey(KeyCode::f5));
    EXPECT_TRUE(control->isRecording());
    EXPECT_EQ(control->recordedKey(), test::recordedKey(KeyCode::f5));

    auto& keyboard = harness.session.keyboard();
    // With modifiers allowed, Command and Shift deliver nothing on their own; they reach the
    // recording as flags on K.
    keyboard.press(rawValue(KeyCode::leftCommand));
    keyboard.press(rawValue(KeyCode::leftShift));
    keyboard.press(rawValue(KeyCode::k));
    harness.settle();
    EXPECT_EQ(control->recordedKey(),
              test::recordedKey(KeyCode::k, {.command = true, .shift = true}));
    EXPECT_EQ(control->displayText(), "⇧⌘K");
}

TEST_F(KeyRecorderControlTest, DestroyingTheControlStopsTheRecordingAndDropsQueuedDeliveries) {
    startInterception();
    auto control = makeControl(false);
    control->startRecording();
    tap(KeyCode::k);
    ASSERT_EQ(harness.dispatch.pendingMain(), 1u);
    // Destruction has to act like a cancel: it removes the recorder's tap and resumes interception
    // while a delivery is still queued.
    control.reset();

    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(activeTaps(), 1u);
    harness.settle(); // the queued delivery finds no control
    EXPECT_EQ(harness.console.count(started), 1u);
    EXPECT_EQ(activeTaps(), 1u);
}

TEST_F(KeyRecorderControlTest, StartingTwiceKeepsTheFirstRecordingAndItsResume) {
    startInterception();
    auto control = makeControl(false);
    control->startRecording();
    const KeyRecorder* first = control->recorder();
    // A second recorder would be created with interception already off and would remember it as
    // not running, so the final stop would leave it off. Keeping the first recorder keeps the
    // right answer.
    control->startRecording();
    EXPECT_EQ(control->recorder(), first);
    EXPECT_EQ(activeTaps(), 1u);

    control->stopRecording();
    EXPECT_TRUE(harness.tapManager->isRunning());
}

TEST_F(KeyRecorderControlTest, StopWithoutARecordingDoesNothing) {
    startInterception();
    auto control = makeControl(false);
    control->stopRecording();
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_TRUE(harness.console.lines().empty());
}

TEST_F(KeyRecorderControlTest, WithoutPermissionTheControlStillRecordsUntilCancelled) {
    startInterception();
    harness.session.setTrusted(false);
    auto control = makeControl(false);
    // Interception is paused even though the recorder's tap cannot be created, and the control
    // stays in the recording state because no key can arrive to end it.
    control->startRecording();

    EXPECT_TRUE(control->isRecording());
    EXPECT_EQ(control->displayText(), "Press any key...");
    EXPECT_TRUE(harness.console.contains(
        "KeyRecorder: Failed to create event tap - check Accessibility permission"));
    EXPECT_FALSE(harness.tapManager->isRunning());

    // Permission returns before the cancel because resuming interception has to create a tap
    // again.
    harness.session.setTrusted(true);
    control->toggleRecording();
    EXPECT_FALSE(control->isRecording());
    EXPECT_TRUE(harness.tapManager->isRunning());
}

// The prompt wins over a recorded key, and a recorded key wins over the placeholder given to the
// constructor.
TEST_F(KeyRecorderControlTest, DisplayTextFollowsTheState) {
    auto control = makeControl(true);
    EXPECT_EQ(control->displayText(), "Click to record");
    control->setRecordedKey(test::recordedKey(KeyCode::capsLock));
    EXPECT_EQ(control->displayText(), "⇪");
    control->setRecordedKey(RecordedKey{SourceKey::system(model::SystemKeyID::mute), {}});
    EXPECT_EQ(control->displayText(), "🔇");
    control->setRecordedKey(test::recordedKey(KeyCode::k, {.option = true, .control = true}));
    EXPECT_EQ(control->displayText(), "⌃⌥K");
    control->startRecording();
    EXPECT_EQ(control->displayText(), "Press any key...");
    control->stopRecording();
    control->setRecordedKey(std::nullopt);
    EXPECT_EQ(control->displayText(), "Click to record");
}

TEST_F(KeyRecorderControlTest, ObserversReadTheNewStateWhenTold) {
    auto control = makeControl(false);
    std::vector<std::string> seen;
    // The observer reads the control at the moment of the call, so each entry shows the state
    // already in place when the notification went out.
    const auto subscription = control->observe([&] { seen.push_back(control->displayText()); });
    control->setRecordedKey(test::recordedKey(KeyCode::a));
    control->setRecordedKey(test::recordedKey(KeyCode::a)); // unchanged: no notification
    control->startRecording();
    tap(KeyCode::b);
    harness.settle();
    // The delivery sets the key while the recording still shows, then ends the recording.
    EXPECT_THAT(seen, ::testing::ElementsAre("A", "Press any key...", "Press any key...", "B"));
}

// Mapped keys reach the recorder as themselves: interception, and with it the Caps Lock
// remapping of the HID layer, is off while recording.
class KeyRecorderControlMappedTest : public KeyRecorderControlTest {
protected:
    KeyRecorderControlMappedTest()
        : KeyRecorderControlTest({.mappings = test::mappings({"a -> b", "capsLock -> escape"})}) {}
};

TEST_F(KeyRecorderControlMappedTest, RecordsMappedKeysUnmapped) {
    startInterception();
    // Without an installed Caps Lock remapping the second key of the loop would prove nothing.
    ASSERT_FALSE(harness.storedHidMapping().empty());
    auto control = makeControl(false);
    for (const KeyCode key : {KeyCode::a, KeyCode::capsLock}) {
        SCOPED_TRACE(std::string(model::displayName(key)));
        control->startRecording();
        tap(key);
        harness.settle();
        EXPECT_EQ(control->recordedKey(), test::recordedKey(key));
        EXPECT_TRUE(harness.tapManager->isRunning());
    }
    // Looks at key-down lines alone, since the recorder lets the release of a letter key through
    // to the application.
    for (const std::string& line : harness.appLines()) {
        EXPECT_FALSE(line.starts_with("keyDown")) << line; // every press was swallowed
    }
}

} // namespace
} // namespace velmora::core
