#include "platform/qt/QtKeyCodes.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

struct ScanCase {
    quint32 scanCode; // the X11 key code: the Linux input code + 8
    Qt::Key key;      // what the event names besides; counts only where the scan code does not
    std::optional<PhysicalKey> expected;
};

TEST(QtKeyCodesTest, PhysicalKeyFollowsTheScanCodeBeforeQtsKey) {
    const ScanCase cases[] = {
        {30 + 8, Qt::Key_Q, PhysicalKey{false, 0}},         // KEY_A on a layout where it types q
        {125 + 8, Qt::Key_Meta, PhysicalKey{false, 55}},    // KEY_LEFTMETA: left command
        {188 + 8, Qt::Key_F18, PhysicalKey{false, 79}},     // KEY_F18
        {86 + 8, Qt::Key_Less, PhysicalKey{false, 10}},     // KEY_102ND: outside the vocabulary
        {110 + 8, Qt::Key_Insert, PhysicalKey{false, 114}}, // KEY_INSERT: Help
        {115 + 8, Qt::Key_VolumeUp, PhysicalKey{true, 0}},  // KEY_VOLUMEUP: a system key
        {113 + 8, Qt::Key_A, PhysicalKey{true, 7}},         // KEY_MUTE, whatever Qt calls it
        {0, Qt::Key_B, PhysicalKey{false, 11}},             // no scan code: by Qt's key
        {7, Qt::Key_VolumeUp, PhysicalKey{true, 0}},        // below the X11 range: by Qt's key
        {0, Qt::Key_NumLock, PhysicalKey{false, 71}},       // the keypad's Clear key
        {120 + 8, Qt::Key_unknown, std::nullopt},           // KEY_SCALE: no key of ours
        {0, Qt::Key_Insert, std::nullopt},                  // Qt's key alone knows no Help
    };
    for (const ScanCase& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0);
        EXPECT_EQ(physicalKeyOf(event), c.expected) << c.scanCode << " " << c.key;
    }
}

TEST(QtKeyCodesTest, PostedKeysBecomeQtKeysWithTheirText) {
    struct Case {
        int virtualCode;
        std::uint64_t flags;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Case cases[] = {
        {0, 0, Qt::Key_A, Qt::NoModifier, "a"},
        {0, 0x20000, Qt::Key_A, Qt::ShiftModifier, "A"},
        {18, 0x20000, Qt::Key_1, Qt::ShiftModifier, "!"},
        {0, 0x100000, Qt::Key_A, Qt::MetaModifier, ""}, // a shortcut types nothing
        {0, 0xC0000, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, ""},
        {76, 0, Qt::Key_Enter, Qt::NoModifier, "\r"},
        {36, 0, Qt::Key_Return, Qt::NoModifier, "\r"},
        {10, 0, Qt::Key_unknown, Qt::NoModifier, ""}, // outside the vocabulary: no Qt key
    };
    for (const Case& c : cases) {
        const QtKeyStroke stroke = qtKeyStrokeOf(c.virtualCode, c.flags);
        EXPECT_EQ(stroke.key, c.key) << c.virtualCode;
        EXPECT_EQ(stroke.modifiers, c.modifiers) << c.virtualCode;
        EXPECT_EQ(stroke.text, c.text) << c.virtualCode;
    }
}

} // namespace
} // namespace velmora::platform
