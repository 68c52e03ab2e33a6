// The kernel tests' reading of Velmora's virtual keyboard as the script cases' app lines, and
// the cases' lines as the device session can show them. Runs on the build machine.
#include "AppLines.h"

#include "TypedScript.h"

#include <gtest/gtest.h>

#include <linux/input.h>

namespace velmora::kerneltest {
namespace {

using Events = std::vector<InputEvent>;

Events frame(std::initializer_list<InputEvent> keys) {
    Events events(keys);
    events.push_back({EV_SYN, SYN_REPORT, 0});
    return events;
}

struct StreamCase {
    const char* name;
    std::vector<Events> frames;
    std::vector<std::string> lines;
};

class AppLinesCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AppLinesCases, LinesOfTheStream) {
    AppLines lines;
    for (const Events& part : GetParam().frames) {
        lines.add(part);
    }
    EXPECT_EQ(lines.lines(), GetParam().lines);
}

const StreamCase streamCases[] = {
    {"AKeyStroke",
     {frame({{EV_KEY, KEY_A, 1}}), frame({{EV_KEY, KEY_A, 0}})},
     {"app: keyDown a 0x0", "app: keyUp a 0x0"}},
    {"AHeldModifierIsAFlag",
     {frame({{EV_KEY, KEY_LEFTSHIFT, 1}}), frame({{EV_KEY, KEY_A, 1}})},
     {"app: flagsChanged leftShift 0x20000", "app: keyDown a 0x20000"}},
    {"ModifiersAroundAKeyAreItsFlagsOnly",
     {frame({{EV_KEY, KEY_LEFTSHIFT, 1},
             {EV_KEY, KEY_LEFTMETA, 1},
             {EV_KEY, KEY_K, 1},
             {EV_KEY, KEY_LEFTMETA, 0},
             {EV_KEY, KEY_LEFTSHIFT, 0}}),
      frame({{EV_KEY, KEY_A, 1}})},
     {"app: keyDown k 0x120000", "app: keyDown a 0x0"}},
    {"AModifierLetGoAroundAKeyIsHeldAgainAfter",
     {frame({{EV_KEY, KEY_LEFTCTRL, 1}}),
      frame({{EV_KEY, KEY_LEFTCTRL, 0}, {EV_KEY, KEY_C, 1}, {EV_KEY, KEY_LEFTCTRL, 1}}),
      frame({{EV_KEY, KEY_X, 1}})},
     {"app: flagsChanged leftControl 0x40000", "app: keyDown c 0x0", "app: keyDown x 0x40000"}},
    {"CapsLockTogglesAlphaShift",
     {frame({{EV_KEY, KEY_CAPSLOCK, 1}, {EV_KEY, KEY_CAPSLOCK, 0}}), frame({{EV_KEY, KEY_A, 1}}),
      frame({{EV_KEY, KEY_CAPSLOCK, 1}, {EV_KEY, KEY_CAPSLOCK, 0}})},
     {"app: flagsChanged capsLock 0x10000", "app: keyDown a 0x10000",
      "app: flagsChanged capsLock 0x0"}},
    {"MediaKeys",
     {frame({{EV_KEY, KEY_VOLUMEUP, 1}}), frame({{EV_KEY, KEY_VOLUMEUP, 0}})},
     {"app: systemDefined sys.volumeUp down", "app: systemDefined sys.volumeUp up"}},
    {"ARepeatIsAKeyDown",
     {frame({{EV_KEY, KEY_B, 1}}), frame({{EV_KEY, KEY_B, 2}})},
     {"app: keyDown b 0x0", "app: keyDown b 0x0"}},
    {"AKeyOutsideTheVocabulary", {frame({{EV_KEY, KEY_102ND, 1}})}, {"app: keyDown #10 0x0"}},
    {"AFrameCountsOnceItEnds",
     {{{EV_KEY, KEY_A, 1}}, {{EV_MSC, MSC_SCAN, 4}, {EV_SYN, SYN_REPORT, 0}}, {{EV_KEY, KEY_B, 1}}},
     {"app: keyDown a 0x0"}},
};

INSTANTIATE_TEST_SUITE_P(AppLines, AppLinesCases, ::testing::ValuesIn(streamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppLinesTest, ExpectedLinesAsTheDeviceSessionShowsThem) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"app: keyDown a 0x100", "app: keyDown a 0x0"},
        {"app: flagsChanged capsLock 0x10100", "app: flagsChanged capsLock 0x10000"},
        {"app: keyDown k 0x120000", "app: keyDown k 0x120000"},
        {"app: flagsChanged leftCommand 0x100108", "app: flagsChanged leftCommand 0x100000"},
        {"app: keyDown #10 0x100", "app: keyDown #10 0x0"},
        {"app: systemDefined sys.mute down", "app: systemDefined sys.mute down"},
        {"app: systemDefined sys.#8 down", std::nullopt},
        {"app: systemDefined sys.launchpad up", std::nullopt},
        {"app: keyDown globe 0x0", std::nullopt},
        {"Event tap stopped", "Event tap stopped"},
    };
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(asOnDevices(line), shown) << line;
    }
}

TEST(TypedScriptTest, TokensAsAKeyboardSendsThem) {
    EXPECT_EQ(typedToken("d:a"), keyReport(KEY_A, 1));
    EXPECT_EQ(typedToken("u:leftShift"), keyReport(KEY_LEFTSHIFT, 0));
    EXPECT_EQ(typedToken("r:b"), keyReport(KEY_B, 2));
    EXPECT_EQ(typedToken("t:sys.volumeUp"), keyStroke(KEY_VOLUMEUP));
    EXPECT_EQ(typedToken("t:#10"), keyStroke(KEY_102ND));
    EXPECT_EQ(typedToken("t:sys.#8"), std::nullopt);
    EXPECT_EQ(typedToken("t:globe"), std::nullopt);
    EXPECT_EQ(typedToken("n:flags"), std::nullopt);
    EXPECT_EQ(typedToken("x:a"), std::nullopt);
}

} // namespace
} // namespace velmora::kerneltest
