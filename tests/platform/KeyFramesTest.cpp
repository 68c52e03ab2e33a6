// How the session's events reach Linux applications: key transitions of the virtual keyboard,
// with the modifiers the event's flags ask for held around each key.
#include "platform/linux/KeyFrames.h"

#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::devices {
namespace {

using model::KeyCode;
using platform::KeyEventRecord;
namespace eventType = platform::eventType;
namespace flag = model::flag;

KeyEventRecord key(std::uint32_t type, KeyCode code, std::uint64_t flags = 0) {
    KeyEventRecord event;
    event.type = type;
    event.keyCode = model::rawValue(code);
    event.flags = flags;
    return event;
}

KeyEventRecord rawCode(std::uint32_t type, int code) {
    KeyEventRecord event;
    event.type = type;
    event.keyCode = code;
    return event;
}

KeyEventRecord media(int keyType, bool down, std::int16_t subtype = 8, bool repeat = false) {
    KeyEventRecord event;
    event.type = eventType::systemDefined;
    event.system = platform::SystemEventFields{subtype, static_cast<std::int64_t>(keyType) << 16 |
                                                            (down ? 0x0A00 : 0x0B00) | repeat};
    return event;
}

int volumeUp = model::rawValue(model::SystemKeyID::volumeUp);

InputEvent k(int code, std::int32_t value) {
    return {EV_KEY, static_cast<std::uint16_t>(code), value};
}

struct FrameCase {
    const char* name;
    std::vector<int> held; // Linux codes the virtual keyboard holds before
    KeyEventRecord event;
    std::vector<InputEvent> frame;
};

class KeyFramesCases : public ::testing::TestWithParam<FrameCase> {};

TEST_P(KeyFramesCases, FrameOfOneEvent) {
    const FrameCase& c = GetParam();
    KeyFrames frames;
    for (const int code : c.held) {
        frames.rawKey(code, 1);
    }
    EXPECT_EQ(frames.frameFor(c.event), c.frame);
}

const FrameCase frameCases[] = {
    {"KeyWithoutFlags", {}, key(eventType::keyDown, KeyCode::a), {k(KEY_A, 1)}},
    {"HeldModifiersAlreadyGiveTheFlags",
     {KEY_LEFTSHIFT},
     key(eventType::keyDown, KeyCode::a, flag::shift | 0x100),
     {k(KEY_A, 1)}},
    {"ControlHeldKeyWithoutFlags",
     {KEY_LEFTCTRL},
     key(eventType::keyDown, KeyCode::b),
     {k(KEY_LEFTCTRL, 0), k(KEY_B, 1)}},
    // The modifiers stay as the flags ask while the key is held (see the tests below).
    {"CombinationFromNothingHeld",
     {},
     key(eventType::keyDown, KeyCode::k, flag::shift | flag::command),
     {k(KEY_LEFTSHIFT, 1), k(KEY_LEFTMETA, 1), k(KEY_K, 1)}},
    {"CombinationWithControlHeld",
     {KEY_LEFTCTRL},
     key(eventType::keyDown, KeyCode::k, flag::shift | flag::command),
     {k(KEY_LEFTSHIFT, 1), k(KEY_LEFTCTRL, 0), k(KEY_LEFTMETA, 1), k(KEY_K, 1)}},
    {"OptionIsAlt",
     {},
     key(eventType::keyDown, KeyCode::k, flag::option),
     {k(KEY_LEFTALT, 1), k(KEY_K, 1)}},
    {"ControlFromNothingHeld",
     {},
     key(eventType::keyDown, KeyCode::k, flag::control),
     {k(KEY_LEFTCTRL, 1), k(KEY_K, 1)}},
    {"RightShiftHeldGivesShift",
     {KEY_RIGHTSHIFT},
     key(eventType::keyDown, KeyCode::k, flag::shift),
     {k(KEY_K, 1)}},
    {"BothShiftsHeldNoneWanted",
     {KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
     key(eventType::keyDown, KeyCode::k),
     {k(KEY_LEFTSHIFT, 0), k(KEY_RIGHTSHIFT, 0), k(KEY_K, 1)}},
    {"AlphaShiftAndFnAreTheDesktops",
     {},
     key(eventType::keyDown, KeyCode::a, flag::alphaShift | flag::function),
     {k(KEY_A, 1)}},
    // A release needs no modifiers: those it was typed with are held until it.
    {"KeyUpOfAHeldKeyWithFlags",
     {KEY_K},
     key(eventType::keyUp, KeyCode::k, flag::option),
     {k(KEY_K, 0)}},
    {"KeyDownOfAHeldKeyRepeats", {KEY_B}, key(eventType::keyDown, KeyCode::b), {k(KEY_B, 2)}},
    {"KeyUpOfAKeyNotHeldSendsNothing", {KEY_LEFTCTRL}, key(eventType::keyUp, KeyCode::b), {}},
    {"ModifierPressed",
     {},
     key(eventType::flagsChanged, KeyCode::leftShift, flag::shift | 0x100),
     {k(KEY_LEFTSHIFT, 1)}},
    {"ModifierReleased",
     {KEY_LEFTSHIFT},
     key(eventType::flagsChanged, KeyCode::leftShift, 0x100),
     {k(KEY_LEFTSHIFT, 0)}},
    {"LeftShiftUpWhileRightHoldsTheFlag",
     {KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
     key(eventType::flagsChanged, KeyCode::leftShift, flag::shift | 0x100),
     {k(KEY_LEFTSHIFT, 0)}},
    {"ReleaseOfAModifierNotHeld", {}, key(eventType::flagsChanged, KeyCode::leftOption), {}},
    // Held until the physical key comes up, which the virtual keyboard sees to.
    {"CapsLockIsOnePressPerEvent",
     {},
     key(eventType::flagsChanged, KeyCode::capsLock, flag::alphaShift),
     {k(KEY_CAPSLOCK, 1)}},
    {"CapsLockUnlockingIsAPressToo",
     {},
     key(eventType::flagsChanged, KeyCode::capsLock),
     {k(KEY_CAPSLOCK, 1)}},
    {"Fn", {}, key(eventType::flagsChanged, KeyCode::function, flag::function), {k(KEY_FN, 1)}},
    {"NoiseWithoutAModifierKey", {}, key(eventType::flagsChanged, KeyCode::a), {}},
    {"PostedModifierKeyIsHeldAsAKey",
     {KEY_LEFTCTRL},
     key(eventType::keyDown, KeyCode::leftShift),
     {k(KEY_LEFTSHIFT, 1)}},
    {"MediaKeyDown", {}, media(volumeUp, true), {k(KEY_VOLUMEUP, 1)}},
    {"MediaKeyUp", {KEY_VOLUMEUP}, media(volumeUp, false), {k(KEY_VOLUMEUP, 0)}},
    {"MediaKeyUpNotHeld", {}, media(volumeUp, false), {}},
    {"MediaKeyRepeat", {KEY_VOLUMEUP}, media(volumeUp, true, 8, true), {k(KEY_VOLUMEUP, 2)}},
    {"MediaKeyIgnoresFlags", {KEY_LEFTCTRL}, media(volumeUp, true), {k(KEY_VOLUMEUP, 1)}},
    {"MediaKeyOutsideTheVocabulary", {}, media(8, true), {}},
    {"SystemEventOfAnotherSubtype", {}, media(volumeUp, true, 7), {}},
    {"KeyWithoutALinuxCode", {}, key(eventType::keyDown, KeyCode::globe), {}},
    {"IsoSectionKeyOutsideTheVocabulary", {}, rawCode(eventType::keyDown, 10), {k(KEY_102ND, 1)}},
    {"UnknownVirtualCode", {}, rawCode(eventType::keyDown, 200), {}},
    {"TapNoticeIsNoKey", {}, rawCode(eventType::tapDisabledByTimeout, 0), {}},
};

INSTANTIATE_TEST_SUITE_P(KeyFrames, KeyFramesCases, ::testing::ValuesIn(frameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyFramesTest, AutorepeatOfAHeldKeyRepeatsAndOfAKeyUpPresses) {
    KeyFrames frames;
    KeyEventRecord repeat = key(eventType::keyDown, KeyCode::a);
    repeat.isAutorepeat = true;
    EXPECT_EQ(frames.frameFor(repeat), (std::vector{k(KEY_A, 1)}));
    EXPECT_EQ(frames.frameFor(repeat), (std::vector{k(KEY_A, 2)}));
    EXPECT_EQ(frames.frameFor(key(eventType::keyUp, KeyCode::a)), (std::vector{k(KEY_A, 0)}));
}

TEST(KeyFramesTest, ControlHeldAgainAfterAKeyWithoutIt) {
    KeyFrames frames;
    frames.frameFor(key(eventType::flagsChanged, KeyCode::leftControl, flag::control | 0x1));
    frames.frameFor(key(eventType::keyDown, KeyCode::b));
    EXPECT_FALSE(frames.isHeld(KEY_LEFTCTRL)) << "B repeats as a plain B";
    EXPECT_TRUE(frames.isHeld(KEY_B));
    EXPECT_EQ(frames.frameFor(key(eventType::keyUp, KeyCode::b)),
              (std::vector{k(KEY_B, 0), k(KEY_LEFTCTRL, 1)}));
}

// A desktop repeats a held key on its own: a combination's key repeats as the combination.
TEST(KeyFramesTest, AHeldCombinationKeepsItsModifiersUntilItsKeyComesUp) {
    KeyFrames frames;
    const auto down = key(eventType::keyDown, KeyCode::k, flag::shift | flag::command);
    frames.frameFor(down);
    EXPECT_EQ(frames.frameFor(down), (std::vector{k(KEY_K, 2)}));
    EXPECT_EQ(frames.frameFor(key(eventType::keyUp, KeyCode::k, flag::shift | flag::command)),
              (std::vector{k(KEY_K, 0), k(KEY_LEFTSHIFT, 0), k(KEY_LEFTMETA, 0)}));
    EXPECT_TRUE(frames.releaseAll().empty());
}

// What the user does with the modifiers meanwhile is theirs: a Control let go of for the key and
// released meanwhile stays up; a Shift held for the key and pressed meanwhile stays down.
TEST(KeyFramesTest, ModifiersTheUserChangesWhileACombinationIsHeldStayAsTheUserLeftThem) {
    KeyFrames frames;
    frames.frameFor(key(eventType::flagsChanged, KeyCode::leftControl, flag::control | 0x1));
    frames.frameFor(key(eventType::keyDown, KeyCode::k, flag::shift));
    EXPECT_TRUE(frames.frameFor(key(eventType::flagsChanged, KeyCode::leftControl)).empty());
    EXPECT_TRUE(frames.frameFor(key(eventType::flagsChanged, KeyCode::leftShift, flag::shift | 0x2))
                    .empty());
    EXPECT_EQ(frames.frameFor(key(eventType::keyUp, KeyCode::k, flag::shift)),
              (std::vector{k(KEY_K, 0)}));
    EXPECT_TRUE(frames.isHeld(KEY_LEFTSHIFT));
    EXPECT_FALSE(frames.isHeld(KEY_LEFTCTRL));
}

TEST(KeyFramesTest, ReleaseAllLetsGoOfEverythingOnce) {
    KeyFrames frames;
    frames.frameFor(key(eventType::flagsChanged, KeyCode::rightCommand, flag::command));
    frames.frameFor(key(eventType::keyDown, KeyCode::leftShift)); // a posted modifier key
    frames.frameFor(media(volumeUp, true));
    frames.rawKey(KEY_PROG1, 1);
    frames.frameFor(key(eventType::keyDown, KeyCode::f13, flag::shift | flag::command));
    EXPECT_EQ(frames.releaseAll(),
              (std::vector{k(KEY_LEFTSHIFT, 0), k(KEY_VOLUMEUP, 0), k(KEY_RIGHTMETA, 0),
                           k(KEY_PROG1, 0), k(KEY_F13, 0)}));
    EXPECT_TRUE(frames.releaseAll().empty());
    EXPECT_TRUE(frames.frameFor(key(eventType::keyUp, KeyCode::f13)).empty());
}

TEST(KeyFramesTest, RawKeysFollowTheSameHeldState) {
    KeyFrames frames;
    EXPECT_EQ(frames.rawKey(KEY_PROG1, 1), (std::vector{k(KEY_PROG1, 1)}));
    EXPECT_EQ(frames.rawKey(KEY_PROG1, 2), (std::vector{k(KEY_PROG1, 2)}));
    EXPECT_EQ(frames.rawKey(KEY_PROG1, 0), (std::vector{k(KEY_PROG1, 0)}));
    EXPECT_TRUE(frames.rawKey(KEY_PROG1, 0).empty());
    EXPECT_TRUE(frames.rawKey(KEY_RESERVED, 1).empty());
    EXPECT_TRUE(frames.rawKey(KEY_CNT, 1).empty());
}

} // namespace
} // namespace velmora::devices
