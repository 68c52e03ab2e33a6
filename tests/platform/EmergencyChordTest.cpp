// The emergency chord: both Shift keys held, then Escape.
#include "platform/linux/EmergencyChord.h"

#include <gtest/gtest.h>

#include <linux/input.h>
#include <vector>

namespace velmora::devices {
namespace {

struct Transition {
    int code;
    int value;
};

struct ChordCase {
    const char* name;
    std::vector<Transition> keys;
    bool completes; // the last transition completes the chord
};

class EmergencyChordCases : public ::testing::TestWithParam<ChordCase> {};

TEST_P(EmergencyChordCases, LastTransition) {
    EmergencyChord chord;
    const auto& keys = GetParam().keys;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_FALSE(chord.onKey(keys[i].code, keys[i].value)) << "transition " << i;
    }
    EXPECT_EQ(chord.onKey(keys.back().code, keys.back().value), GetParam().completes);
}

const ChordCase chordCases[] = {
    {"BothShiftsThenEscape", {{KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}, {KEY_ESC, 1}}, true},
    {"InEitherOrder", {{KEY_RIGHTSHIFT, 1}, {KEY_LEFTSHIFT, 1}, {KEY_ESC, 1}}, true},
    {"ShiftsRepeatingStayHeld",
     {{KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}, {KEY_LEFTSHIFT, 2}, {KEY_ESC, 1}},
     true},
    {"OneShiftOnly", {{KEY_LEFTSHIFT, 1}, {KEY_ESC, 1}}, false},
    {"AShiftLetGo",
     {{KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}, {KEY_RIGHTSHIFT, 0}, {KEY_ESC, 1}},
     false},
    {"EscapeFirst", {{KEY_ESC, 1}, {KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}}, false},
    {"EscapeRepeatingIsNoPress",
     {{KEY_ESC, 1}, {KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}, {KEY_ESC, 2}},
     false},
    {"EscapeReleased", {{KEY_LEFTSHIFT, 1}, {KEY_RIGHTSHIFT, 1}, {KEY_ESC, 0}}, false},
    {"ControlsAreNotShifts", {{KEY_LEFTCTRL, 1}, {KEY_RIGHTCTRL, 1}, {KEY_ESC, 1}}, false},
};

INSTANTIATE_TEST_SUITE_P(EmergencyChord, EmergencyChordCases, ::testing::ValuesIn(chordCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora::devices
