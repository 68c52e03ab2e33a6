#include "interception/SyntheticOutput.h"

#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "platform/sim/Session.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

using platform::KeyEventRecord;

// Posts straight into a session with no taps, so what arrives is exactly what was posted.
class SyntheticOutputTest : public ::testing::Test {
protected:
    std::vector<KeyEventRecord> posted() const {
        std::vector<KeyEventRecord> events;
        for (const sim::Delivery& delivery : session.delivered()) {
            EXPECT_TRUE(delivery.posted);
            EXPECT_EQ(delivery.event.userData, platform::syntheticEventMarker);
            events.push_back(delivery.event);
        }
        return events;
    }

    sim::Session session;
    test::RecordingConsole console;
    SyntheticOutput output{session, console};
};

TEST_F(SyntheticOutputTest, CombinationFlagsAreExactlyTheModifierMasks) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"a -> cmd+shift+p", 0x120000},
        {"a -> cmd+opt+ctrl+p", 0x1C0000},
        {"a -> cmd+opt+ctrl+shift+p", 0x1E0000},
        {"a -> none+p", 0x0}, // no modifier: flags left as the platform made them
    };
    for (const auto& [notation, flags] : cases) {
        session.clearDelivered();
        output.performTargetAction(test::mapping(notation), true, false);
        output.performTargetAction(test::mapping(notation), false, false);
        const auto events = posted();
        ASSERT_EQ(events.size(), 2u) << notation;
        EXPECT_EQ(events[0].type, platform::eventType::keyDown);
        EXPECT_EQ(events[1].type, platform::eventType::keyUp);
        for (const KeyEventRecord& event : events) {
            EXPECT_EQ(event.keyCode, 35) << notation;
            EXPECT_EQ(event.flags, flags) << notation;
        }
    }
}

// A platform may create events with the flags of the keys the user holds: a combination still
// carries exactly its own, and a key target keeps what the platform gave it.
TEST_F(SyntheticOutputTest, CombinationFlagsReplaceWhatThePlatformCreatedEventsCarry) {
    session.setCreatedEventsCarryHeldFlags(true);
    session.keyboard().press(model::rawValue(model::KeyCode::leftOption));
    session.keyboard().press(model::rawValue(model::KeyCode::leftControl));
    session.clearDelivered();
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"a -> cmd+k", 0x100000},
        {"a -> shift+ctrl+k", 0x60000},
        {"a -> k", 0xC0021}, // the held option and control, their sides too, as created
    };
    for (const auto& [notation, flags] : cases) {
        session.clearDelivered();
        output.performTargetAction(test::mapping(notation), true, true);
        const auto events = posted();
        ASSERT_EQ(events.size(), 2u) << notation;
        EXPECT_EQ(events[0].flags, flags) << notation;
        EXPECT_EQ(events[1].flags, flags) << notation;
    }
}

TEST_F(SyntheticOutputTest, TapModePostsDownThenUpAndBlockPostsNothing) {
    output.performTargetAction(test::mapping("capsLock -> escape"), false, true);
    output.performTargetAction(test::mapping("capsLock -> cmd+k"), true, true);
    output.performTargetAction(test::mapping("capsLock -> block"), true, true);
    output.performTargetAction(test::mapping("capsLock -> block"), false, false);
    const auto events = posted();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].keyCode, 53);
    EXPECT_EQ(events[0].type, platform::eventType::keyDown);
    EXPECT_EQ(events[1].type, platform::eventType::keyUp);
    EXPECT_EQ(events[2].flags, 0x100000u);
    EXPECT_EQ(events[3].flags, 0x100000u);
    EXPECT_EQ(events[3].type, platform::eventType::keyUp);
}

TEST_F(SyntheticOutputTest, CreationFailurePrintsTheLineForEachAttempt) {
    session.setEventCreationFails(true);
    output.performTargetAction(test::mapping("capsLock -> escape"), true, true);
    EXPECT_TRUE(session.delivered().empty());
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"Failed to create keyboard event for keycode 53",
                                        "Failed to create keyboard event for keycode 53"}));
}

} // namespace
} // namespace velmora::core
