#include "FakeDesktop.h"
#include "RecordingConsole.h"
#include "editor/LaunchAtLogin.h"
#include "editor/ListEdits.h"
#include "editor/RemapPath.h"
#include "editor/VersionString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::SourceKey;
using model::SystemKeyID;

std::vector<char> letters(const std::string& text) {
    return {text.begin(), text.end()};
}

struct MoveCase {
    std::set<std::size_t> offsets;
    std::size_t destination;
    std::string expected;
};

TEST(ListEditsTest, MovingPlacesTheRowsInTheGapBeforeTheDestination) {
    const std::vector<MoveCase> cases = {
        {{0}, 0, "abcd"},                         // onto itself
        {{0}, 1, "abcd"},                         // into the gap right after itself
        {{0}, 2, "bacd"},                         // one down
        {{0}, 4, "bcda"},                         // to the end
        {{3}, 0, "dabc"},                         // last to the top
        {{2}, 1, "acbd"},                         // one up
        {{1, 3}, 0, "bdac"},                      // several keep their order
        {{0, 2}, 4, "bdac"}, {{1, 2}, 2, "abcd"}, // inside the moved block
        {{0}, 99, "bcda"},                        // past the end means the end
        {{7}, 0, "abcd"},                         // an offset past the end is ignored
    };
    for (const MoveCase& c : cases) {
        EXPECT_EQ(movingOffsets(letters("abcd"), c.offsets, c.destination), letters(c.expected))
            << "destination " << c.destination;
    }
}

TEST(ListEditsTest, RemovingKeepsTheOrderOfTheRest) {
    EXPECT_EQ(removingOffsets(letters("abcd"), {1}), letters("acd"));
    EXPECT_EQ(removingOffsets(letters("abcd"), {0, 3}), letters("bc"));
    EXPECT_EQ(removingOffsets(letters("abcd"), {9}), letters("abcd"));
    EXPECT_EQ(removingOffsets(letters("a"), {0}), letters(""));
}

TEST(RemapPathTest, OnlyCapsLockGoesThroughTheHidLayer) {
    const SourceKey caps = SourceKey::regular(KeyCode::capsLock);
    EXPECT_EQ(remapPath(caps, true), RemapPath::hid);
    EXPECT_EQ(remapPath(caps, false), RemapPath::hidAndTap);
    for (const bool direct : {true, false}) {
        EXPECT_EQ(remapPath(SourceKey::regular(KeyCode::a), direct), RemapPath::tap);
        EXPECT_EQ(remapPath(SourceKey::regular(KeyCode::f18), direct), RemapPath::tap);
        EXPECT_EQ(remapPath(SourceKey::system(SystemKeyID::mute), direct), RemapPath::tap);
    }
}

TEST(RemapPathTest, BadgesReadWordForWord) {
    EXPECT_EQ(badgeText(RemapPath::hid), "HID");
    EXPECT_EQ(badgeText(RemapPath::hidAndTap), "HID+Tap");
    EXPECT_EQ(badgeText(RemapPath::tap), "Tap");
    EXPECT_EQ(badgeTooltip(RemapPath::hid),
              "Direct HID-layer remapping (instant, works without app)");
    EXPECT_EQ(badgeTooltip(RemapPath::hidAndTap), "HID-layer + event tap (for combinations/block)");
    EXPECT_EQ(badgeTooltip(RemapPath::tap), "Event tap interception (requires app running)");
}

TEST(VersionStringTest, MissingEntriesTakeTheirFallbacks) {
    EXPECT_EQ(versionString({.shortVersion = "1.2", .buildVersion = "7"}), "1.2 (7)");
    EXPECT_EQ(versionString({}), "1.0 (1)");
    EXPECT_EQ(versionString({.shortVersion = "2.0"}), "2.0 (1)");
    EXPECT_EQ(versionString({.buildVersion = "42"}), "1.0 (42)");
}

using test::FakeLoginItem;

TEST(LaunchAtLoginTest, ASuccessfulChangeKeepsTheAskedStateQuietly) {
    FakeLoginItem item;
    test::RecordingConsole console;
    EXPECT_TRUE(applyLaunchAtLogin(item, console, true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(applyLaunchAtLogin(item, console, false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(console.lines().empty());
}

TEST(LaunchAtLoginTest, AFailedChangeReportsAndReturnsTheRealState) {
    for (const bool registered : {false, true}) {
        FakeLoginItem item;
        item.enabled = registered;
        item.fails = true;
        test::RecordingConsole console;
        EXPECT_EQ(applyLaunchAtLogin(item, console, !registered), registered);
        EXPECT_EQ(
            console.lines(),
            std::vector<std::string>{"Failed to update launch at login: Operation not permitted"});
    }
}

} // namespace
} // namespace velmora::core
