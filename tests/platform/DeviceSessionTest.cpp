// The device session with its reader thread and the whole engine over it, on fake devices: what
// applications get, when the keyboards are grabbed and given back, a stalled main thread, the
// chord, a keyboard plugged in while interception runs, and the permission.
#include "platform/linux/DeviceSession.h"

#include "EngineHarness.h"
#include "FakeDevices.h"
#include "MappingNotation.h"
#include "model/MappingJson.h"
#include "platform/linux/DeviceAccessibility.h"
#include "platform/posix/SystemClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace velmora::devices {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr auto patience = 10s;

class DeviceSessionTest : public ::testing::Test {
protected:
    void start(std::vector<model::KeyMapping> list) {
        preferences.setData(core::MappingStore::userDefaultsKey, model::encodeMappings(list));
        session = std::make_unique<DeviceSession>(
            system, dispatch,
            DeviceSessionOptions{.hidStateFile = dir / "hid-state.json", .answerBound = 5s});
        engine = std::make_unique<core::Engine>(core::EnginePorts{
            preferences, dispatch, runner, console, *session, test::hidutilStandIn(), clock});
        dispatch.drainAll();
        ASSERT_TRUE(engine->tapManager().start());
        ASSERT_TRUE(runMainUntil([&] { return laptop == nullptr || laptop->isGrabbed(); }));
    }

    // Runs the main queue, as the program's event loop would, until `done` holds.
    bool runMainUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            dispatch.drainAll();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Waits without running the main queue: a main thread that is stuck.
    static bool waitUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<std::string> frames() const { return system.keyboard()->frameTexts(); }
    std::function<bool()> framesReach(std::size_t count) const {
        return [this, count] { return frames().size() >= count; };
    }
    // Where an entry stands in the log of everything the fakes did; -1 when it is not there.
    long logIndex(const std::string& entry) const {
        const auto log = system.log().entries();
        const auto found = std::find(log.begin(), log.end(), entry);
        return found == log.end() ? -1 : found - log.begin();
    }

    test::TempDir dir;
    test::ScopedEnv stateEnv{"VELMORA_HID_STATE", (dir / "hid-state.json").string()};
    test::FakeDeviceSystem system;
    std::shared_ptr<test::FakeDevice> laptop = system.plug(test::keyboardInfo("Laptop"));
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    test::RecordingConsole console;
    test::CountingProcessRunner runner;
    const platform::SystemClock clock;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<core::Engine> engine;
};

TEST_F(DeviceSessionTest, MappedKeysReachApplicationsWithExactlyTheirModifiers) {
    start(test::mappings({"a -> cmd+shift+k", "b -> c"}));
    laptop->press(KEY_LEFTCTRL);
    laptop->press(KEY_A);
    laptop->release(KEY_A);
    laptop->press(KEY_B);
    laptop->release(KEY_B);
    laptop->release(KEY_LEFTCTRL);
    ASSERT_TRUE(runMainUntil(framesReach(6)));
    EXPECT_THAT(frames(),
                // The modifiers stay as the target asks while its key is held.
                ElementsAre("KEY_LEFTCTRL 1",
                            "KEY_LEFTSHIFT 1 KEY_LEFTCTRL 0 KEY_LEFTMETA 1 KEY_K 1",
                            "KEY_K 0 KEY_LEFTSHIFT 0 KEY_LEFTCTRL 1 KEY_LEFTMETA 0",
                            "KEY_LEFTCTRL 0 KEY_C 1", "KEY_C 0 KEY_LEFTCTRL 1", "KEY_LEFTCTRL 0"));
}

TEST_F(DeviceSessionTest, StoppingGivesTheKeyboardsBackWithNoKeyLeftDown) {
    start(test::mappings({"a -> b"}));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil(framesReach(1)));
    engine->tapManager().stop();
    ASSERT_TRUE(runMainUntil([&] { return !laptop->isGrabbed(); }));
    EXPECT_EQ(frames().back(), "KEY_B 0");
    EXPECT_LT(logIndex("frame Velmora: KEY_B 0"), logIndex("ungrab " + laptop->info().node));

    // Started again while A is still down: the grab waits for its release. The idle keyboard's
    // grab shows that the reader has tried the laptop's too.
    const auto idle = system.plug(test::keyboardInfo("Idle"));
    ASSERT_TRUE(engine->tapManager().start());
    ASSERT_TRUE(runMainUntil([&] { return idle->isGrabbed(); }));
    EXPECT_FALSE(laptop->isGrabbed());
    laptop->release(KEY_A);
    EXPECT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
}

TEST_F(DeviceSessionTest, EndingTheSessionReleasesEveryKeyThenEveryGrab) {
    start(test::mappings({"a -> b"}));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil(framesReach(1)));
    engine.reset();
    session.reset();
    EXPECT_FALSE(laptop->isGrabbed());
    EXPECT_EQ(frames().back(), "KEY_B 0");
    EXPECT_LT(logIndex("frame Velmora: KEY_B 0"), logIndex("ungrab " + laptop->info().node));
}

TEST_F(DeviceSessionTest, AStalledMainThreadLetsKeysPassUntouchedAndTheTapComesBack) {
    // The keys after the stall must be answered within the session's bound to be remapped
    // again: the same generous bound as every other case, not a short one to save time.
    start(test::mappings({"a -> b"}));
    laptop->press(KEY_A); // the main thread does not run
    laptop->release(KEY_A);
    ASSERT_TRUE(waitUntil(framesReach(2)));
    EXPECT_THAT(frames(), ElementsAre("KEY_A 1", "KEY_A 0"));
    EXPECT_TRUE(laptop->isGrabbed());

    ASSERT_TRUE(
        runMainUntil([&] { return console.contains("Event tap was disabled, re-enabling..."); }));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil(framesReach(3)));
    EXPECT_EQ(frames().back(), "KEY_B 1");
    EXPECT_TRUE(engine->tapManager().isRunning());
}

// Whatever way each half of a stroke takes (answered by the taps, or passed untouched while the
// main thread stalls), what its press put down comes up with its release.
TEST_F(DeviceSessionTest, EveryHalfOfAStrokeAcrossAStallLetsGoOfWhatItsPressPutDown) {
    start(test::mappings({"a -> b", "c -> shift+k"}));
    laptop->press(KEY_A);
    laptop->press(KEY_C);
    ASSERT_TRUE(runMainUntil(framesReach(2)));
    laptop->release(KEY_A); // the main thread does not run: both pass untouched
    laptop->release(KEY_C);
    ASSERT_TRUE(waitUntil(framesReach(4)));
    laptop->press(KEY_A); // untouched too, until the main thread has taken the notice
    ASSERT_TRUE(waitUntil(framesReach(5)));
    ASSERT_TRUE(
        runMainUntil([&] { return console.contains("Event tap was disabled, re-enabling..."); }));
    laptop->release(KEY_A); // answered: B up, which is not down
    ASSERT_TRUE(runMainUntil(framesReach(6)));
    EXPECT_THAT(frames(), ElementsAre("KEY_B 1", "KEY_LEFTSHIFT 1 KEY_K 1", "KEY_B 0",
                                      "KEY_K 0 KEY_LEFTSHIFT 0", "KEY_A 1", "KEY_A 0"));
}

TEST_F(DeviceSessionTest, TheChordEndsInterceptionWhateverTheMappings) {
    start(test::mappings({"escape -> block", "leftShift -> block", "rightShift -> block"}));
    laptop->press(KEY_LEFTSHIFT);
    laptop->press(KEY_RIGHTSHIFT);
    laptop->press(KEY_ESC);
    ASSERT_TRUE(runMainUntil([&] { return !engine->tapManager().isRunning(); }));
    EXPECT_TRUE(console.contains("Event tap stopped"));
    EXPECT_FALSE(laptop->isGrabbed());
    EXPECT_THAT(frames(), ::testing::IsEmpty()) << "the mappings blocked the Shift keys";

    for (const int code : {KEY_ESC, KEY_LEFTSHIFT, KEY_RIGHTSHIFT}) {
        laptop->release(code);
    }
    ASSERT_TRUE(engine->tapManager().start()); // a new start grabs again
    EXPECT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
}

TEST_F(DeviceSessionTest, AKeyboardPluggedInWhileRunningGetsTheCapsLockMapping) {
    start(test::mappings({"capsLock -> leftControl"}));
    ASSERT_TRUE(runMainUntil([&] {
        return console.contains("HIDUtil: Remapped Caps Lock → Left Control at HID layer");
    }));
    const int runsBefore = runner.runs();
    const auto later = system.plug(test::keyboardInfo("Later"));
    ASSERT_TRUE(runMainUntil([&] { return later->isGrabbed() && runner.runs() > runsBefore; }))
        << "the engine sets the HID layer's mapping again for the new keyboard";
    later->press(KEY_CAPSLOCK);
    later->press(KEY_C);
    ASSERT_TRUE(runMainUntil(framesReach(2)));
    EXPECT_THAT(frames(), ElementsAre("KEY_LEFTCTRL 1", "KEY_C 1"));
}

TEST_F(DeviceSessionTest, AListenOnlyTapSeesTheKeysThatPassUnchanged) {
    session = std::make_unique<DeviceSession>(system, dispatch);
    int seen = 0;
    const auto count = [](const platform::KeyEventRecord&, void* counter) {
        ++*static_cast<int*>(counter);
        return platform::TapResult::swallow; // a listen-only tap's answer counts for nothing
    };
    auto tap = session->createTap(platform::TapOption::listenOnly, platform::keyboardEventMask,
                                  count, &seen);
    ASSERT_TRUE(tap);
    auto source = session->createRunLoopSource(*tap);
    ASSERT_TRUE(source);
    session->addToMainRunLoop(*source);
    session->enableTap(*tap, true);
    ASSERT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil(framesReach(1)));
    EXPECT_EQ(seen, 1);
    EXPECT_THAT(frames(), ElementsAre("KEY_A 1"));

    session->enableTap(*tap, false);
    EXPECT_TRUE(runMainUntil([&] { return !laptop->isGrabbed(); }));
}

TEST_F(DeviceSessionTest, TapsSeeTheTimeTheDeviceStampedNotWhenTheMainThreadGotToIt) {
    session = std::make_unique<DeviceSession>(system, dispatch);
    std::vector<std::chrono::nanoseconds> stamps;
    const auto note = [](const platform::KeyEventRecord& event, void* list) {
        static_cast<std::vector<std::chrono::nanoseconds>*>(list)->push_back(event.timestamp);
        return platform::TapResult::pass;
    };
    auto tap = session->createTap(platform::TapOption::listenOnly, platform::keyboardEventMask,
                                  note, &stamps);
    ASSERT_TRUE(tap);
    auto source = session->createRunLoopSource(*tap);
    ASSERT_TRUE(source);
    session->addToMainRunLoop(*source);
    session->enableTap(*tap, true);
    ASSERT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
    laptop->sendAt(7s, {{EV_KEY, KEY_A, 1}});
    laptop->sendAt(7s + 250ms, {{EV_KEY, KEY_A, 0}});
    laptop->sendAt(9s, {{EV_KEY, KEY_B, 1}});
    ASSERT_TRUE(runMainUntil(framesReach(3)));
    EXPECT_THAT(stamps, ElementsAre(7s, 7s + 250ms, 9s));
    session->enableTap(*tap, false);
    EXPECT_TRUE(runMainUntil([&] { return !laptop->isGrabbed(); }));
}

struct TrustCase {
    const char* name;
    bool uinputWorks;
    bool keyboardReadable;
    bool trusted;
};

class DeviceSessionTrust : public DeviceSessionTest,
                           public ::testing::WithParamInterface<TrustCase> {};

TEST_P(DeviceSessionTrust, KeyboardsReadableAndUinputWritable) {
    system.setUinputWorks(GetParam().uinputWorks);
    laptop->setReadable(GetParam().keyboardReadable);
    DeviceSession untried(system, dispatch);
    EXPECT_EQ(untried.isTrusted(), GetParam().trusted);
    EXPECT_EQ(
        untried
            .createTap(
                platform::TapOption::defaultFilter, platform::keyboardEventMask,
                [](const platform::KeyEventRecord&, void*) { return platform::TapResult::pass; },
                nullptr)
            .has_value(),
        GetParam().trusted);
}

const TrustCase trustCases[] = {
    {"Both", true, true, true},
    {"NoUinput", false, true, false},
    {"NoReadableKeyboard", true, false, false},
};

INSTANTIATE_TEST_SUITE_P(DeviceSession, DeviceSessionTrust, ::testing::ValuesIn(trustCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceSessionTest, TheAlertSaysHowToGrantAccessWhatItCostsAndTheWayOut) {
    DeviceSession untried(system, dispatch);
    const auto alert = DeviceAccessibility(untried).trustAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText, "Keyboard Access Required");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    const std::string& text = alert->informativeText;
    EXPECT_NE(text.find(DeviceAccessibility::ruleInstaller), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VELMORA_SOURCE_DIR) /
                                        DeviceAccessibility::ruleInstaller))
        << "the alert names a script the repository does not have";
    EXPECT_NE(text.find("every program you run can read what you type"), std::string::npos);
    EXPECT_NE(text.find("holding both Shift keys and pressing Escape"), std::string::npos);
}

// No keyboard at start is no missing permission: the session runs and takes keyboards as they
// come.
TEST_F(DeviceSessionTest, WithoutAnyKeyboardAtStartTheSessionRunsAndTakesTheFirstThatComes) {
    system.unplug(laptop);
    laptop = nullptr;
    start(test::mappings({"a -> b"}));
    EXPECT_TRUE(session->isTrusted());
    laptop = system.plug(test::keyboardInfo("Late"));
    ASSERT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil(framesReach(1)));
    EXPECT_THAT(frames(), ElementsAre("KEY_B 1"));
}

TEST_F(DeviceSessionTest, TrustArrivesWithTheRule) {
    laptop->setReadable(false);
    DeviceSession later(system, dispatch);
    EXPECT_FALSE(later.isTrusted());
    laptop->setReadable(true); // the udev rule is in place
    EXPECT_TRUE(later.isTrusted());
}

} // namespace
} // namespace velmora::devices
