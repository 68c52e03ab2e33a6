// Which devices the device session takes: keyboards and media-key devices, never its own (known
// by their nodes), never a game pad or a joystick.
#include "platform/linux/DeviceSelection.h"

#include "FakeDevices.h"

#include <gtest/gtest.h>

#include <array>

namespace velmora::devices {
namespace {

using test::gamePadInfo;
using test::keyboardInfo;
using test::mediaKeysInfo;
using test::mouseInfo;

// The media keys handed to deviceRole in every case. KEY_PROG1 and KEY_POWER are left out, so a
// device that has just those two counts as ignored.
constexpr std::array<int, 2> mediaCodes = {KEY_VOLUMEUP, KEY_MUTE};
constexpr const char* ownNode = "/dev/input/event7";
// Own devices are recognised by node, not by name: a keyboard at event7 or event3 is ignored
// whatever it is called, while one named "Velmora" at event9 is still taken.
const std::array<std::string, 2> ownNodes = {"/dev/input/event3", ownNode};

// Takes its device by value, as do the helpers below, so calls can be nested inside the case table
// without changing a shared description.
DeviceInfo without(DeviceInfo info, int code) {
    info.keys.reset(static_cast<std::size_t>(code));
    return info;
}

DeviceInfo at(DeviceInfo info, const char* node) {
    info.node = node;
    return info;
}

// Builds a device from nothing but a name and these key codes, leaving the other fields at their
// defaults, so that a role can come from the listed keys alone.
DeviceInfo onlyKeys(const char* name, std::initializer_list<int> codes) {
    DeviceInfo info;
    info.name = name;
    for (const int code : codes) {
        info.keys.set(static_cast<std::size_t>(code));
    }
    return info;
}

DeviceInfo withButtons(DeviceInfo info, std::initializer_list<int> codes) {
    for (const int code : codes) {
        info.keys.set(static_cast<std::size_t>(code));
    }
    return info;
}

DeviceInfo withAxis(DeviceInfo info, int code) {
    // Just the axis code is filled in; the rest of the entry is value-initialised. Entries are
    // appended, so nested calls give a device both ABS_X and ABS_Y.
    info.absolute.push_back({static_cast<std::uint16_t>(code), {}});
    return info;
}

// The 26 letters and Enter, with no digits, Space or media keys. Taking away Z or Enter therefore
// leads to ignored, whereas the fuller keyboardInfo without Enter falls back to mediaKeys.
DeviceInfo lettersAndEnter() {
    return onlyKeys("Small", {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                              KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                              KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M, KEY_ENTER});
}

struct SelectionCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    DeviceInfo info;
    DeviceRole role;
};

class DeviceSelectionCases : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(DeviceSelectionCases, Role) {
    EXPECT_EQ(deviceRole(GetParam().info, mediaCodes, ownNodes), GetParam().role);
}

// Many rows differ from a neighbour by one trait, which shows what decides the role. BTN_TRIGGER
// equals BTN_JOYSTICK (0x120): alone it makes a device ignored, but together with the button just
// below it (0x11f) the run counts as mouse buttons and the keyboard is kept.
const SelectionCase selectionCases[] = {
    {"Keyboard", keyboardInfo("AT Translated Set 2 keyboard"), DeviceRole::keyboard},
    {"LettersAndEnterAreEnough", lettersAndEnter(), DeviceRole::keyboard},
    {"WithoutEnter", without(lettersAndEnter(), KEY_ENTER), DeviceRole::ignored},
    {"WithoutZ", without(lettersAndEnter(), KEY_Z), DeviceRole::ignored},
    {"KeyboardWithoutEnterStillHasMediaKeys", without(keyboardInfo("Pad"), KEY_ENTER),
     DeviceRole::mediaKeys},
    {"ConsumerControl", mediaKeysInfo("USB Receiver Consumer Control"), DeviceRole::mediaKeys},
    {"OneKnownMediaKeyIsEnough", onlyKeys("Buttons", {KEY_PROG1, KEY_MUTE}), DeviceRole::mediaKeys},
    {"OnlyUnknownKeys", onlyKeys("Power Button", {KEY_POWER, KEY_PROG1}), DeviceRole::ignored},
    {"Mouse", mouseInfo("USB Optical Mouse"), DeviceRole::ignored},
    {"OwnNodeWhateverItsName", at(keyboardInfo("Renamed"), ownNode), DeviceRole::ignored},
    {"OwnPassThroughNode", at(mouseInfo("Velmora pass-through of Combo"), "/dev/input/event3"),
     DeviceRole::ignored},
    {"ADeviceNamedLikeTheVirtualKeyboard", at(keyboardInfo("Velmora"), "/dev/input/event9"),
     DeviceRole::keyboard},
    {"ADeviceNamedLikeAPassThrough",
     at(keyboardInfo("Velmora pass-through of Combo"), "/dev/input/event9"), DeviceRole::keyboard},
    {"GamePadWithAVolumeKey", gamePadInfo("Wireless Controller"), DeviceRole::ignored},
    {"GamePadButtonsAlone", withButtons(mediaKeysInfo("Pad"), {BTN_SOUTH}), DeviceRole::ignored},
    {"JoystickTrigger", withButtons(mediaKeysInfo("Stick"), {BTN_TRIGGER}), DeviceRole::ignored},
    {"DirectionalPad", withButtons(mediaKeysInfo("Remote"), {BTN_DPAD_UP}), DeviceRole::ignored},
    {"ExtraGameButtons", withButtons(keyboardInfo("Arcade"), {BTN_TRIGGER_HAPPY1}),
     DeviceRole::ignored},
    {"PedalsOrAWheel", withAxis(mediaKeysInfo("Wheel"), ABS_GAS), DeviceRole::ignored},
    {"HatSwitch", withAxis(keyboardInfo("Stick keyboard"), ABS_HAT0X), DeviceRole::ignored},
    // Many buttons run from the mouse range into the joystick range: still a mouse.
    {"MouseWithManyButtons",
     withButtons(keyboardInfo("Gaming mouse"), {BTN_JOYSTICK - 1, BTN_TRIGGER}),
     DeviceRole::keyboard},
    {"TouchpadAxesAreNoStick", withAxis(withAxis(keyboardInfo("Keyboard pad"), ABS_X), ABS_Y),
     DeviceRole::keyboard},
};

INSTANTIATE_TEST_SUITE_P(DeviceSelection, DeviceSelectionCases, ::testing::ValuesIn(selectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceSelectionTest, PassThroughNamesFitUinput) {
    EXPECT_EQ(passThroughName("Combo"), "Velmora pass-through of Combo");
    // The prefix takes 24 bytes and the x's 50, so the first é starts at byte 74 and the size
    // limit falls among two-byte characters.
    const std::string longName = passThroughName(std::string(50, 'x') + "ééééééééééééé");
    EXPECT_TRUE(longName.starts_with("Velmora pass-through of xxx"));
    // uinput's name field holds 80 bytes including the terminating zero, which leaves at most 79
    // for the text.
    EXPECT_LT(longName.size(), 80u);
    // The cut never splits a character: the last byte ends one.
    EXPECT_NE(static_cast<unsigned char>(longName.back()) & 0xC0, 0xC0);
    // Two whole é give 74 + 4 = 78 bytes; filling all 79 would keep half of a third.
    EXPECT_EQ(longName.size() % 2, 0u) << "an é is two bytes after an even prefix";
}

} // namespace
} // namespace velmora::devices
