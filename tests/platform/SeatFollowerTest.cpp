// The device session follows its login session: while the session is not the active one of its
// seat, no key is held, no device grabbed and none open; active again, the devices open anew.
// And the sessions it can follow: the stand-in's file, the login manager's, or none.
#include "platform/linux/SeatFollower.h"

#include "EngineHarness.h"
#include "FakeDevices.h"
#include "MappingNotation.h"
#include "model/MappingJson.h"
#include "platform/linux/StandInLoginSession.h"
#include "platform/posix/SystemClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace velmora::devices {
namespace {

using namespace std::chrono_literals;

// The login manager as the test drives it.
class FakeLoginSession final : public LoginSession {
public:
    bool isActive() const override { return m_active; }
    void setActiveChanged(ActiveChanged changed) override { m_changed = std::move(changed); }
    std::string describe() const override { return "Login session: the test's"; }
    // The state is stored before the callback runs, so a follower that asks isActive() from inside
    // it reads the new value. The callback runs within this call, and is told even when the value
    // did not change; before one is registered, only the state changes.
    void set(bool active) {
        m_active = active;
        if (m_changed) {
            m_changed(active);
        }
    }

private:
    bool m_active = true;
    ActiveChanged m_changed;
};

class SeatFollowerTest : public ::testing::Test {
protected:
    // Builds the chain in the order its parts need: mappings into the preferences, then the device
    // session, the follower over it, and the engine that takes both the preferences and the
    // session. It returns only once both devices are grabbed, so a test begins with interception
    // fully in effect.
    void start(std::vector<model::KeyMapping> list) {
        preferences.setData(core::MappingStore::userDefaultsKey, model::encodeMappings(list));
        session = std::make_unique<DeviceSession>(
            system, dispatch, DeviceSessionOptions{.hidStateFile = dir / "hid-state.json"});
        follower = std::make_unique<SeatFollower>(login, *session, console);
        engine = std::make_unique<core::Engine>(core::EnginePorts{
            preferences, dispatch, runner, console, *session, test::hidutilStandIn(), clock});
        dispatch.drainAll();
        ASSERT_TRUE(engine->tapManager().start());
        ASSERT_TRUE(runMainUntil([&] { return laptop->isGrabbed() && combo->isGrabbed(); }));
    }
    // Drains the main queue and then asks `done`, so work already queued counts in the same turn.
    // The wait is in real time, up to ten seconds with a millisecond between turns, and a timeout
    // gives false instead of hanging the test.
    bool runMainUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            dispatch.drainAll();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Reads whichever virtual keyboard the system has now, not the one from the start: after an
    // inactive spell it is a new one, whose frames begin empty. There is none before a session has
    // opened its devices, so call this only after start().
    std::vector<std::string> frames() const { return system.keyboard()->frameTexts(); }
    // Covers both ends: the two physical nodes and the virtual devices Velmora writes to, the
    // keyboard and the pass-through for "Combo".
    bool nothingOpen() const {
        return laptop->openCount() == 0 && combo->openCount() == 0 &&
               !system.keyboard()->isOpen() && !system.passThrough("Combo")->isOpen();
    }

    test::TempDir dir;
    // The same path that start() puts in the session's options. It is built from `dir`, which
    // therefore has to be declared first.
    test::ScopedEnv stateEnv{"VELMORA_HID_STATE", (dir / "hid-state.json").string()};
    test::FakeDeviceSystem system;
    std::shared_ptr<test::FakeDevice> laptop = system.plug(test::keyboardInfo("Laptop"));
    std::shared_ptr<test::FakeDevice> combo = system.plug(test::touchpadKeyboardInfo("Combo"));
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    test::RecordingConsole console;
    test::CountingProcessRunner runner;
    const platform::SystemClock clock;
    // From here the order of declaration matters: members are destroyed in reverse, so the engine
    // goes first, then the follower, then the device session, and the login session the follower
    // listens to goes last.
    FakeLoginSession login;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<SeatFollower> follower;
    std::unique_ptr<core::Engine> engine;
};

TEST_F(SeatFollowerTest, AnInactiveSessionHoldsNoKeyNoGrabAndNoDeviceUntilItIsActiveAgain) {
    start(test::mappings({"a -> b"}));
    EXPECT_TRUE(console.contains("Login session: the test's"));
    laptop->press(KEY_A);
    combo->send({{EV_KEY, BTN_LEFT, 1}});
    // Kept because the system hands out another keyboard once the session is active again; the
    // later checks still need the frames of this one.
    const auto firstKeyboard = system.keyboard();
    const auto firstPassThrough = system.passThrough("Combo");
    // Both presses must have come through before the session turns inactive, or there would be no
    // key and no button down to let go of.
    ASSERT_TRUE(runMainUntil(
        [&] { return frames().size() == 1 && firstPassThrough->frameTexts().size() == 1; }));

    login.set(false); // another user at the seat
    // Nothing is drained between login.set(false) and these checks, so the releases, the
    // ungrabbing and the closing all have to happen inside that call. The physical A is still down
    // here: the "KEY_B 0" comes from the follower's reaction, not from the laptop.
    EXPECT_THAT(frames(), ::testing::ElementsAre("KEY_B 1", "KEY_B 0"))
        << "B stays down for the next user";
    EXPECT_THAT(firstPassThrough->frameTexts(), ::testing::ElementsAre("BTN_LEFT 1", "BTN_LEFT 0"));
    EXPECT_FALSE(laptop->isGrabbed());
    EXPECT_FALSE(combo->isGrabbed());
    EXPECT_TRUE(nothingOpen()) << "an open node keeps the access the seat has taken back";
    EXPECT_TRUE(
        console.contains("Login session inactive: every keyboard is given back and closed"));
    EXPECT_TRUE(engine->tapManager().isRunning()) << "interception resumes with the session";

    // What the other user types, a hot-plugged keyboard included, reaches nothing of Velmora's.
    laptop->release(KEY_A);
    laptop->press(KEY_A);
    laptop->release(KEY_A);
    // Plugged in while the session is inactive: it must stay closed now, yet be grabbed together
    // with the other two once the session is active.
    const auto theirs = system.plug(test::keyboardInfo("Theirs"));
    dispatch.drainAll();
    EXPECT_EQ(theirs->openCount(), 0);
    EXPECT_THAT(firstKeyboard->frameTexts(), ::testing::ElementsAre("KEY_B 1", "KEY_B 0"));

    // No start() follows: the tap manager kept running, so becoming active is enough to have all
    // three keyboards grabbed again.
    login.set(true);
    EXPECT_TRUE(console.contains("Login session active again: the keyboards are open again"));
    ASSERT_NE(system.keyboard(), firstKeyboard) << "a new virtual keyboard";
    ASSERT_TRUE(runMainUntil(
        [&] { return laptop->isGrabbed() && combo->isGrabbed() && theirs->isGrabbed(); }));
    laptop->press(KEY_A);
    ASSERT_TRUE(runMainUntil([&] { return !frames().empty(); }));
    EXPECT_THAT(frames(), ::testing::ElementsAre("KEY_B 1"));
}

// Opening and grabbing are separate steps: the return of the session opens the devices, but only
// running interception grabs them. Stopped in between, they come back open and ungrabbed until the
// next start().
TEST_F(SeatFollowerTest, InterceptionStoppedMeanwhileOpensTheDevicesAgainWithoutGrabbing) {
    start(test::mappings({"a -> b"}));
    login.set(false);
    engine->tapManager().stop();
    EXPECT_TRUE(nothingOpen());
    login.set(true);
    EXPECT_EQ(laptop->openCount(), 1) << "open to know the keys held, as before";
    // Gives a grab that might be queued its chance to run, so that the check below does not pass
    // merely because it came too early.
    dispatch.drainAll();
    EXPECT_FALSE(laptop->isGrabbed());
    ASSERT_TRUE(engine->tapManager().start());
    EXPECT_TRUE(runMainUntil([&] { return laptop->isGrabbed(); }));
}

// The login session is inactive before the follower exists, so no change is ever announced to it:
// the follower has to ask for the state when it is built. The test uses a device session of its
// own and never calls start().
TEST_F(SeatFollowerTest, ASessionInactiveFromTheStartOpensNothing) {
    login.set(false);
    DeviceSession untried(system, dispatch);
    const SeatFollower inactive(login, untried, console);
    EXPECT_FALSE(untried.isTrusted()) << "the keyboards cannot be read from here now";
    EXPECT_EQ(laptop->openCount(), 0);
    EXPECT_EQ(system.keyboard(), nullptr);
    login.set(true);
    EXPECT_TRUE(console.contains(
        "Login session active again: the keyboards open at the next start of interception"));
    // Becoming active opens nothing here, as this session never had its devices open. The
    // isTrusted() call below is what opens them, taking the count from 0 to 1; the same call made
    // while inactive answered false and opened nothing.
    EXPECT_EQ(laptop->openCount(), 0);
    EXPECT_TRUE(untried.isTrusted());
    EXPECT_EQ(laptop->openCount(), 1);
}

TEST(StandInLoginSessionTest, FollowsItsFileAndIsActiveOnlyWhenItSaysSo) {
    const test::TempDir dir;
    const auto file = dir / "session";
    platform::ManualDispatch dispatch;
    StandInLoginSession missing(file, dispatch);
    EXPECT_FALSE(missing.isActive()) << "no file: not active";

    std::ofstream(file) << "active\n";
    // A second object, since this one has to find the file at construction. The line break after
    // the word does not keep it from counting as active.
    StandInLoginSession stand(file, dispatch);
    EXPECT_TRUE(stand.isActive());
    std::vector<bool> told;
    stand.setActiveChanged([&](bool active) { told.push_back(active); });
    // Starting from active: the first "inactive" tells false, the second is no change, "active"
    // tells true, "Active" tells false because case counts, and the empty file is no change. Each
    // temporary stream is closed at the end of its statement, so the word is complete before the
    // queue is drained.
    for (const char* word : {"inactive", "inactive", "active", "Active", ""}) {
        std::ofstream(file) << word;
        dispatch.drainAll();
    }
    EXPECT_EQ(told, (std::vector<bool>{false, true, false})) << "once per change";
    std::filesystem::remove(file);
    std::ofstream(dir / "session.new") << "active";
    std::filesystem::rename(dir / "session.new", file);
    dispatch.drainAll();
    EXPECT_EQ(told, (std::vector<bool>{false, true, false, true}))
        << "a file renamed over it counts";
}

// The reason given in `why` turns up in the description of the session chosen instead.
std::unique_ptr<LoginSession> noManager(platform::Dispatch& /*dispatch*/, std::string& why) {
    why = "none in this test";
    return nullptr;
}

std::unique_ptr<LoginSession> aManager(platform::Dispatch& /*dispatch*/, std::string& /*why*/) {
    return std::make_unique<FakeLoginSession>();
}

TEST(LoginSessionChoiceTest, TheLoginManagerThenTheStandInThenNone) {
    const test::TempDir dir;
    platform::ManualDispatch dispatch;
    {
        const test::ScopedEnv unset("VELMORA_LOGIN_SESSION", nullptr);
        const auto none = chooseLoginSession(dispatch, &noManager);
        EXPECT_TRUE(none->isActive()) << "without a login manager the seat counts as ours";
        EXPECT_EQ(none->describe(), "Login session: none to follow (none in this test); the "
                                    "keyboards stay with Velmora whoever is at the seat");
        EXPECT_EQ(chooseLoginSession(dispatch, &aManager)->describe(), "Login session: the test's");
    }
    const test::ScopedEnv standIn("VELMORA_LOGIN_SESSION", (dir / "session").string());
    EXPECT_EQ(chooseLoginSession(dispatch, &aManager)->describe(), "Login session: the test's")
        << "the stand-in overruled the login manager";
    const auto chosen = chooseLoginSession(dispatch, &noManager);
    EXPECT_FALSE(chosen->isActive());
    EXPECT_EQ(chosen->describe(),
              "Login session: the stand-in " + (dir / "session").string() + ", not active");
}

} // namespace
} // namespace velmora::devices
