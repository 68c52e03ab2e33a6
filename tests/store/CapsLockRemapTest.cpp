/*
 * Drives Caps Lock mappings from the store down to the HID layer and back up to the events an app
 * receives. Most tests hand notations to runWith, which fills the store, starts the tap manager
 * and settles the queued work, and then compare the mapping hidutil holds with the store's two
 * flags and their stored copies. A target with a usage of its own is installed directly, while
 * combinations, block and keys without a usage go through F18, which the running engine turns into
 * the target. Settling after an edit matters, because the tool runs from queued work and not
 * inside the edit.
 */
#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

using Lines = std::vector<std::string>;
using model::KeyCode;
using sim::HidKeyMapping;

// In hex these are 0x700000039 and 0x70000006D: keyboard usage page 7 in the high half, the key's
// usage in the low half.
constexpr std::uint64_t capsLock = 30064771129;
constexpr std::uint64_t f18 = 30064771181;

// Caps Lock at the HID layer, with the real hidutil stand-in and the simulated session.
class CapsLockRemapTest : public ::testing::Test {
protected:
    void SetUp() override { harness.settle(); }

    // The delivered events are cleared last, so appLines() holds only what the test itself causes
    // afterwards. A failed ASSERT leaves this helper only; the calling test goes on.
    void runWith(std::initializer_list<std::string_view> notations) {
        harness.store->setMappings(test::mappings(notations));
        ASSERT_TRUE(harness.tapManager->start());
        harness.settle();
        harness.session.clearDelivered();
    }

    void pressCapsLock() {
        harness.session.keyboard().press(57);
        harness.session.keyboard().release(57);
    }

    // (true, true) means Caps Lock goes straight to its target, (true, false) that it goes through
    // F18, and (false, false) that it is not remapped.
    std::pair<bool, bool> state() const {
        return {harness.store->isCapsLockHIDRemapped(), harness.store->isCapsLockDirectHID()};
    }
    std::pair<bool, bool> storedState() const {
        // An absent preference reads as false here, so a test that must tell a stored false from
        // none has to ask the preferences itself.
        return {harness.preferences.boolean(MappingStore::hidRemapKey).value_or(false),
                harness.preferences.boolean(MappingStore::hidRemapTypeKey).value_or(false)};
    }

    test::EngineHarness harness;
};

TEST_F(CapsLockRemapTest, PlainKeyWithAUsageIsRemappedDirectly) {
    runWith({"capsLock -> leftControl"});
    EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, 30064771296}}));
    EXPECT_EQ(state(), std::pair(true, true));
    EXPECT_EQ(storedState(), std::pair(true, true));
    EXPECT_TRUE(harness.console.contains(
        "MappingStore: Using direct HID mapping for Caps Lock → Left Control"));
    pressCapsLock(); // the tap never sees Caps Lock: the keyboard itself sends Left Control
    EXPECT_EQ(harness.appLines(),
              (Lines{"flagsChanged leftControl 0x40101", "flagsChanged leftControl 0x100"}));
}

TEST_F(CapsLockRemapTest, CombinationGoesThroughF18) {
    runWith({"capsLock -> cmd+c"});
    EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, f18}}));
    EXPECT_EQ(state(), std::pair(true, false));
    EXPECT_EQ(storedState(), std::pair(true, false));
    pressCapsLock();
    EXPECT_EQ(harness.appLines(), (Lines{"keyDown c 0x100000", "keyUp c 0x100000"}));
}

TEST_F(CapsLockRemapTest, BlockAndKeysWithoutUsageUseF18Too) {
    for (const auto notation : {"capsLock -> block", "capsLock -> globe"}) {
        harness.console.clear();
        runWith({notation});
        EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, f18}})) << notation;
        EXPECT_EQ(state(), std::pair(true, false)) << notation;
        EXPECT_TRUE(harness.console.contains(
            "MappingStore: Using F18 intermediate for Caps Lock (combination/block)"));
        // The rounds share one harness, so the tap manager is stopped before the next runWith
        // starts it again.
        harness.tapManager->stop();
    }
}

TEST_F(CapsLockRemapTest, OnlyTheFirstEnabledCapsLockMappingCounts) {
    runWith({"capsLock -> a off", "capsLock -> escape", "capsLock -> cmd+c"});
    // The disabled first entry is skipped and Escape is taken. Had cmd+c counted, the target would
    // be F18 and the state (true, false).
    EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, 30064771113}}));
    EXPECT_EQ(state(), std::pair(true, true));
}

TEST_F(CapsLockRemapTest, DisablingTheOnlyMappingClearsOnceThenRunsNothing) {
    runWith({"capsLock -> escape", "a -> b"});
    const auto capsId = harness.store->mappings()[0].id;
    harness.runner.resetCount();
    harness.store->toggleMapping(capsId);
    harness.settle();
    EXPECT_EQ(harness.runner.runs(), 1);
    EXPECT_TRUE(harness.storedHidMapping().empty());
    EXPECT_EQ(state(), std::pair(false, false));
    EXPECT_EQ(storedState(), std::pair(false, false));

    harness.store->toggleMapping(harness.store->mappings()[1].id);
    harness.settle();
    EXPECT_EQ(harness.runner.runs(), 1); // (false, false) and no Caps Lock mapping: no process
}

TEST_F(CapsLockRemapTest, StopClearsAndKeepsTheFlagsTheNextStartInstallsAgain) {
    runWith({"capsLock -> escape"});
    harness.tapManager->stop();
    EXPECT_TRUE(harness.storedHidMapping().empty());
    // The flags still say (true, true) although hidutil holds nothing now, so a start has to
    // install the mapping again and cannot take the flags as proof that it is there.
    EXPECT_EQ(state(), std::pair(true, true));
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    EXPECT_EQ(harness.storedHidMapping(), (sim::UserKeyMapping{{capsLock, 30064771113}}));
}

TEST_F(CapsLockRemapTest, EditsWhileStoppedNeverInstallARemapping) {
    runWith({"a -> b"});
    harness.tapManager->stop();
    harness.store->addMapping(test::mapping("capsLock -> cmd+c"));
    harness.settle();
    EXPECT_TRUE(harness.storedHidMapping().empty());
    pressCapsLock();
    EXPECT_EQ(harness.appLines(), (Lines{"flagsChanged capsLock 0x10100"}));
}

TEST_F(CapsLockRemapTest, ARefreshQueuedBeforeStopCannotInstallAfterIt) {
    runWith({"a -> b"});
    harness.store->addMapping(test::mapping("capsLock -> cmd+c")); // refresh queued, not run
    harness.tapManager->stop();
    // The queued refresh runs here, after the stop, and must notice that the engine no longer
    // runs.
    harness.settle();
    EXPECT_TRUE(harness.storedHidMapping().empty());
}

TEST_F(CapsLockRemapTest, FailingToolChangesNoFlag) {
    // Set before runWith and kept in scope for the whole test, so the tool already fails on the
    // first install. The start inside runWith still has to succeed.
    test::ScopedEnv failing("VELMORA_HIDUTIL_FAIL", std::string("no keyboard service"));
    runWith({"capsLock -> escape"});
    EXPECT_EQ(state(), std::pair(false, false));
    EXPECT_TRUE(
        harness.console.contains("HIDUtil: Failed to remap Caps Lock: error: no keyboard service"));
    EXPECT_FALSE(
        harness.console.contains("MappingStore: Using direct HID mapping for Caps Lock → Escape"));
}

TEST(CapsLockRemapStartTest, StaleStateWithoutAMappingIsClearedAtStart) {
    test::EngineHarness harness({.capsRemapped = true, .capsDirect = true});
    harness.settle();
    // The tap manager is not started here: the saved flags alone cause the one clearing run.
    EXPECT_EQ(harness.runner.runs(), 1);
    EXPECT_FALSE(harness.store->isCapsLockHIDRemapped());
    // The preference is an optional, so this fails for a missing key too: false must really have
    // been written.
    EXPECT_EQ(harness.preferences.boolean(MappingStore::hidRemapKey), false);
    EXPECT_EQ(harness.preferences.boolean(MappingStore::hidRemapTypeKey), false);
}

TEST(CapsLockRemapStartTest, MissingToolIsReportedAndChangesNothing) {
    test::EngineHarness harness({.mappings = test::mappings({"capsLock -> escape"}),
                                 .hidutilPath = "/nonexistent/hidutil"});
    harness.settle();
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    EXPECT_FALSE(harness.store->isCapsLockHIDRemapped());
    const auto lines = harness.console.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("HIDUtil: Failed to run hidutil: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("HIDUtil: Failed to remap Caps Lock: error: ", 0), 0u);
}

} // namespace
} // namespace velmora::core
