// The store with a real background thread: edits on the test (main) thread while refreshes run
// hidutil on the worker. Run under ThreadSanitizer in CI.
#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "ThreadedDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "store/MappingStore.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace velmora::core
