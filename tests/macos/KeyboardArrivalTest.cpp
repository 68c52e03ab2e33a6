// A keyboard that appears after the HID layer's user key mapping was set has none: the macOS
// event services tell of it (the HID manager's matching, and waking from sleep), and the engine
// sets the Caps Lock mapping again while interception runs.
#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "MacFixture.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "engine/Engine.h"
#include "platform/macos/QuartzEventServices.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <optional>

namespace velmora::test {
namespace {

using fakemac::world;

class KeyboardArrivalTest : public MacFixture {
protected:
    void SetUp() override {
        MacFixture::SetUp();
        builtIn = fakemac::makeDevice();
        world().presentDevices = {builtIn};
        services.emplace(nullptr);
        arrivals = services->observeKeyboardAdded([this] { ++announced; });
    }
    void releaseAdapters() override {
        arrivals.reset();
        services.reset();
    }
    const fakemac::HidManager& manager() const {
        EXPECT_EQ(world().hidManagers.size(), 1u);
        return world().hidManagers.front();
    }

    IOHIDDeviceRef builtIn = nullptr;
    std::optional<platform::mac::QuartzEventServices> services;
    platform::Subscription arrivals;
    int announced = 0;
};

TEST_F(KeyboardArrivalTest, WatchesKeyboardsOnTheMainRunLoopWithoutOpeningThem) {
    const fakemac::HidManager& watch = manager();

    EXPECT_EQ(watch.matching,
              (std::map<std::string, std::int64_t>{{"DeviceUsagePage", 1}, {"DeviceUsage", 6}}));
    ASSERT_EQ(watch.scheduling.size(), 1u);
    EXPECT_TRUE(watch.scheduling.front().onMainRunLoop);
    EXPECT_EQ(watch.scheduling.front().mode, "kCFRunLoopCommonModes");
    EXPECT_FALSE(watch.opened);
    EXPECT_EQ(watch.options, kIOHIDManagerOptionNone); // no persistent properties
}

TEST_F(KeyboardArrivalTest, KeyboardPresentAtTheStartIsNoNews) {
    fakemac::matchDevice(manager(), builtIn);

    EXPECT_EQ(announced, 0);
}

TEST_F(KeyboardArrivalTest, KeyboardPluggedInLaterIsAnnounced) {
    fakemac::matchDevice(manager(), builtIn);
    fakemac::matchDevice(manager(), fakemac::makeDevice());

    EXPECT_EQ(announced, 1);
}

TEST_F(KeyboardArrivalTest, KeyboardThatReconnectsIsAnnouncedEvenAsTheSameDevice) {
    fakemac::removeDevice(manager(), builtIn);
    fakemac::matchDevice(manager(), builtIn);

    EXPECT_EQ(announced, 1);
}

TEST_F(KeyboardArrivalTest, WakingFromSleepIsAnnounced) {
    services->systemDidWake();

    EXPECT_EQ(announced, 1);
}

TEST_F(KeyboardArrivalTest, WatchEndsWithTheServices) {
    services.reset();

    ASSERT_EQ(manager().scheduling.size(), 2u);
    EXPECT_EQ(manager().scheduling.back().kind, fakemac::RunLoopCall::Kind::remove);
}

TEST(KeyboardArrivalWithoutManagerTest, ServicesWorkWithoutTheWatch) {
    fakemac::endWorld();
    world().hidManagerFails = true;
    {
        platform::mac::QuartzEventServices services(nullptr);
        EXPECT_TRUE(services.createKeyboardEvent(0, true).has_value());
    }
    const fakemac::Ending ending = fakemac::endWorld();
    EXPECT_EQ(ending.leaked, 0u);
    EXPECT_THAT(ending.misuses, ::testing::IsEmpty());
}

// The whole road: a keyboard plugged in while interception runs gets the mapping again; one
// plugged in while it is stopped does not (no keyboard has it then).
class CapsLockRefreshTest : public MacFixture {
protected:
    void SetUp() override {
        MacFixture::SetUp();
        mac.emplace();
        mac->engine.store().setMappings(mappings({"capsLock -> escape"}));
        mac->dispatch.drainAll();
    }
    void releaseAdapters() override { mac.reset(); }

    std::size_t hidutilRuns() {
        mac->dispatch.drainAll();
        return mac->runner.calls().size();
    }

    struct Mac {
        platform::MemoryPreferences preferences;
        platform::ManualDispatch dispatch;
        FakeProcessRunner runner;
        RecordingConsole console;
        FakeClock clock;
        platform::mac::QuartzEventServices services{nullptr};
        core::Engine engine{
            {preferences, dispatch, runner, console, services, "/usr/bin/hidutil", clock}};
    };
    std::optional<Mac> mac;
};

TEST_F(CapsLockRefreshTest, KeyboardPluggedInWhileInterceptionRunsGetsTheMappingAgain) {
    ASSERT_TRUE(mac->engine.tapManager().start());
    const std::size_t before = hidutilRuns();

    fakemac::matchDevice(world().hidManagers.front(), fakemac::makeDevice());

    ASSERT_EQ(hidutilRuns(), before + 1);
    const FakeProcessRunner::Call last = mac->runner.calls().back();
    EXPECT_EQ(last.program, "/usr/bin/hidutil");
    EXPECT_EQ(last.arguments, (std::vector<std::string>{
                                  "property", "--set",
                                  "{\"UserKeyMapping\":[{\"HIDKeyboardModifierMappingSrc\":"
                                  "30064771129,\"HIDKeyboardModifierMappingDst\":30064771113}]}"}));
}

TEST_F(CapsLockRefreshTest, WakingWhileInterceptionRunsSetsTheMappingAgain) {
    ASSERT_TRUE(mac->engine.tapManager().start());
    const std::size_t before = hidutilRuns();

    mac->services.systemDidWake();

    EXPECT_EQ(hidutilRuns(), before + 1);
}

TEST_F(CapsLockRefreshTest, KeyboardPluggedInWhileStoppedChangesNothing) {
    const std::size_t before = hidutilRuns();

    fakemac::matchDevice(world().hidManagers.front(), fakemac::makeDevice());

    EXPECT_EQ(hidutilRuns(), before);
}

} // namespace
} // namespace velmora::test
