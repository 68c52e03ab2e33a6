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

// What a launch prints is the same whenever the background queue gets to run: the store's start
// (clearing what an earlier run left) first, then the start of interception with its one
// refresh, even when interception starts before the queue has run anything.
TEST(EngineTest, LaunchLinesComeInTheOrderOfTheStoreStartAndTheTapStart) {
    const std::string started = "Event tap started successfully";
    const std::string cleared = "HIDUtil: Cleared HID remapping, Caps Lock restored";
    const std::string remapped = "HIDUtil: Remapped Caps Lock → Escape at HID layer";
    const std::string direct = "MappingStore: Using direct HID mapping for Caps Lock → Escape";
    struct Case {
        const char* name;
        test::HarnessOptions options;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a remapping left by the last run",
         {.mappings = test::mappings({"capsLock -> escape"}),
          .capsRemapped = true,
          .capsDirect = true},
         {cleared, started, remapped, direct}},
        {"nothing left",
         {.mappings = test::mappings({"capsLock -> escape"})},
         {started, remapped, direct}},
        {"a remapping left, no Caps Lock mapping now",
         {.mappings = test::mappings({"a -> b"}), .capsRemapped = true},
         {cleared, started}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::EngineHarness harness(c.options);
        ASSERT_TRUE(harness.tapManager->start()); // before anything queued has run
        harness.settle();
        EXPECT_EQ(harness.console.lines(), c.lines);
        EXPECT_EQ(harness.storedHidMapping().empty(), c.lines.size() == 2);
    }
}

} // namespace
} // namespace velmora::core
