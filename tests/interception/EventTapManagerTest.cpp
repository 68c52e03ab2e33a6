#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

using platform::TapOption;

TEST(EventTapManagerTest, StartIsIdempotentAndStopWhileStoppedDoesNothing) {
    test::EngineHarness harness;
    harness.settle();
    harness.tapManager->stop();
    EXPECT_TRUE(harness.console.lines().empty());
    EXPECT_EQ(harness.runner.runs(), 0);

    EXPECT_TRUE(harness.tapManager->start());
    EXPECT_TRUE(harness.tapManager->start());
    EXPECT_EQ(harness.session.taps().size(), 1u);
    EXPECT_EQ(harness.console.count("Event tap started successfully"), 1u);
    const auto tap = harness.session.taps().front();
    EXPECT_TRUE(tap.isEnabled);
    EXPECT_TRUE(tap.isInRunLoop);
    EXPECT_EQ(tap.option, TapOption::defaultFilter);
}

TEST(EventTapManagerTest, UntrustedStartFailsUntilTrustArrives) {
    test::EngineHarness harness({.trusted = false});
    EXPECT_FALSE(harness.tapManager->start());
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(harness.tapManager->lastError(),
              "Failed to create event tap. Please grant Accessibility permission.");
    EXPECT_TRUE(harness.session.taps().empty());

    harness.session.setTrusted(true);
    EXPECT_TRUE(harness.tapManager->start());
    EXPECT_EQ(harness.tapManager->lastError(), std::nullopt);
}

TEST(EventTapManagerTest, MissingRunLoopSourceLeavesNoTapBehind) {
    test::EngineHarness harness;
    harness.session.setRunLoopSourceCreationFails(true);
    EXPECT_FALSE(harness.tapManager->start());
    EXPECT_EQ(harness.tapManager->lastError(), "Failed to create run loop source");
    EXPECT_TRUE(harness.session.taps().empty());
    EXPECT_FALSE(harness.tapManager->isRunning());
}

TEST(EventTapManagerTest, EveryStartMakesANewTapAndStopRemovesIt) {
    test::EngineHarness harness;
    ASSERT_TRUE(harness.tapManager->start());
    const auto first = harness.session.taps().front().id;
    harness.tapManager->stop();
    EXPECT_TRUE(harness.session.taps().empty());
    EXPECT_EQ(harness.console.lines().back(), "Event tap stopped");
    ASSERT_TRUE(harness.tapManager->start());
    EXPECT_NE(harness.session.taps().front().id, first);
}

TEST(EventTapManagerTest, ObserversHearBeforeTheChange) {
    test::EngineHarness harness;
    std::vector<bool> seen;
    auto subscription =
        harness.tapManager->observe([&] { seen.push_back(harness.tapManager->isRunning()); });
    harness.tapManager->start();
    harness.tapManager->stop();
    // Start changes isRunning, then lastError; stop changes isRunning. Each call reads the
    // value as it was just before the change.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}

TEST(EventTapManagerTest, StoppedInterceptionLeavesCapsLockAlone) {
    test::EngineHarness harness({.mappings = test::mappings({"capsLock -> cmd+c"})});
    harness.settle();
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    EXPECT_EQ(harness.storedHidMapping().size(), 1u);

    harness.tapManager->stop();
    EXPECT_TRUE(harness.storedHidMapping().empty()); // cleared before stop returned
    harness.session.keyboard().press(57);
    harness.session.keyboard().release(57);
    ASSERT_EQ(harness.appLines(), std::vector<std::string>{"flagsChanged capsLock 0x10100"});

    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    EXPECT_EQ(harness.storedHidMapping().size(), 1u);
}

} // namespace
} // namespace velmora::core
