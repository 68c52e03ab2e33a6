// The store with a real background thread: edits on the test (main) thread while refreshes run
// hidutil on the worker. Run under ThreadSanitizer in CI.
#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "TempDir.h"
#include "ThreadedDispatch.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/sim/MemoryPreferences.h"
#include "store/MappingStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora::core {
namespace {

TEST(StoreThreadsTest, RefreshesLandInTheOrderRequested) {
    platform::MemoryPreferences preferences;
    test::RecordingConsole console;
    test::FakeProcessRunner runner;
    const HIDUtil hidUtil(runner, console, "hidutil");
    test::ThreadedDispatch dispatch;
    const test::FakeClock clock;
    MappingStore store(preferences, dispatch, hidUtil, console, clock);
    store.setInterceptionRunning();

    const auto toEscape = test::mapping("capsLock -> escape");
    const auto toCombination = test::mapping("capsLock -> cmd+c");
    for (int i = 0; i < 200; ++i) {
        store.setMappings({i % 2 == 0 ? toEscape : toCombination});
        store.addMapping(test::mapping("a -> b"));
        if (i % 7 == 0) {
            store.setMappings({});
        }
    }
    store.setMappings({toCombination});
    dispatch.settle();

    // The last refresh decided: the F18 intermediate is in force and recorded.
    EXPECT_TRUE(store.isCapsLockHIDRemapped());
    EXPECT_FALSE(store.isCapsLockDirectHID());
    const auto calls = runner.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().arguments[2].find("30064771181"), std::string::npos);
    EXPECT_EQ(preferences.boolean(MappingStore::hidRemapTypeKey), false);

    EXPECT_TRUE(store.clearForStoppedInterception());
    store.setMappings({toEscape});
    dispatch.settle();
    EXPECT_FALSE(store.isCapsLockHIDRemapped());
}

// A tool that never finishes, run by a refresh on the background queue when interception stops:
// the stop waits for that run, which ends at its limit, then runs its own clear, which ends the
// same way. Neither the stop nor the queue is held up for good.
TEST(StoreThreadsTest, AToolThatNeverFinishesHoldsUpNoStop) {
    test::TempDir dir;
    const std::filesystem::path tool = dir / "hidutil";
    std::ofstream(tool) << "#!/bin/sh\n: > \"$0.started\"\nexec sleep 1000\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    platform::MemoryPreferences preferences;
    test::RecordingConsole console;
    platform::PosixProcessRunner runner;
    const HIDUtil hidUtil(runner, console, tool.string(), std::chrono::milliseconds(300));
    test::ThreadedDispatch dispatch;
    const test::FakeClock clock;
    MappingStore store(preferences, dispatch, hidUtil, console, clock);
    store.setInterceptionRunning();

    store.setMappings({test::mapping("capsLock -> escape")});
    // The refresh's run has started (only a hang in the test itself makes this wait long).
    for (int look = 0; look < 6000 && !std::filesystem::exists(dir / "hidutil.started"); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "hidutil.started"));

    EXPECT_FALSE(store.clearForStoppedInterception());
    dispatch.settle();
    const std::string line = "HIDUtil: hidutil did not finish within 300 milliseconds";
    EXPECT_EQ(console.count(line), 2u);
    EXPECT_TRUE(console.contains("HIDUtil: Failed to remap Caps Lock: error: " + line.substr(9)));
    EXPECT_TRUE(console.contains("HIDUtil: Failed to clear remapping: error: " + line.substr(9)));
    EXPECT_FALSE(store.isCapsLockHIDRemapped());
}

} // namespace
} // namespace velmora::core
