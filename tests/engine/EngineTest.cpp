#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

constexpr std::uint64_t capsLock = 30064771129;
constexpr std::uint64_t escape = 30064771113;

// A keyboard that appears has no user key mapping of its own yet: the HID layer's mapping is
// set again while interception runs, and left alone while it is stopped.
TEST(EngineTest, AKeyboardThatAppearsGetsTheCapsLockMappingAgain) {
    test::EngineHarness harness({.mappings = test::mappings({"capsLock -> escape"})});
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    harness.console.clear();

    harness.session.addKeyboard();
    harness.settle();
    EXPECT_EQ(harness.console.count("HIDUtil: Remapped Caps Lock → Escape at HID layer"), 1u);
    EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, escape}}));

    harness.tapManager->stop();
    harness.settle();
    harness.runner.resetCount();
    harness.session.addKeyboard();
    harness.settle();
    EXPECT_EQ(harness.runner.runs(), 0);
    EXPECT_TRUE(harness.storedHidMapping().empty());
}

// Ended from the keyboard, interception stops the way the menu stops it: the tap goes and Caps
// Lock is itself again.
TEST(EngineTest, InterruptionFromTheKeyboardStopsInterception) {
    test::EngineHarness harness({.mappings = test::mappings({"capsLock -> escape"})});
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();

    harness.session.interruptFromKeyboard();
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_TRUE(harness.session.taps().empty());
    EXPECT_TRUE(harness.storedHidMapping().empty());
    EXPECT_TRUE(harness.console.contains("Event tap stopped"));
}

} // namespace
} // namespace velmora::core
