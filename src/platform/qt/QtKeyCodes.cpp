#include "platform/qt/QtKeyCodes.h"

#include <utility>

namespace velmora::platform {
namespace {

// Linux input (evdev) codes -> macOS virtual key codes. X11 key codes are evdev codes + 8.
constexpr std::pair<int, int> evdevToMac[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 59},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {87, 103},  {88, 111},  {96, 76},   {97, 62},   {98, 75},   {100, 61},
    {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125}, {109, 121},
    {110, 114}, {111, 117}, {117, 81},  {125, 55},  {126, 54},  {183, 105}, {184, 107}, {185, 113},
    {186, 106},
};

// The function keys above F16 and the media keys by evdev code; media keys by key type.
constexpr std::pair<int, int> evdevHighFunctionKeys[] = {
    {187, 64}, {188, 79}, {189, 80}, {190, 90}};
constexpr std::pair<int, int> evdevToSystemKey[] = {{113, 7},  {114, 1},  {115, 0}, {163, 19},
                                                    {164, 16}, {165, 20}, {224, 3}, {225, 2},
                                                    {229, 5},  {230, 6}};

struct QtKeyInfo {
    Qt::Key key;
    int macCode;
    const char* text; // without shift
    const char* shiftedText;
};

constexpr QtKeyInfo qtKeys[] = {
    {Qt::Key_A, 0, "a", "A"},
    {Qt::Key_S, 1, "s", "S"},
    {Qt::Key_D, 2, "d", "D"},
    {Qt::Key_F, 3, "f", "F"},
    {Qt::Key_H, 4, "h", "H"},
    {Qt::Key_G, 5, "g", "G"},
    {Qt::Key_Z, 6, "z", "Z"},
    {Qt::Key_X, 7, "x", "X"},
    {Qt::Key_C, 8, "c", "C"},
    {Qt::Key_V, 9, "v", "V"},
    {Qt::Key_B, 11, "b", "B"},
    {Qt::Key_Q, 12, "q", "Q"},
    {Qt::Key_W, 13, "w", "W"},
    {Qt::Key_E, 14, "e", "E"},
    {Qt::Key_R, 15, "r", "R"},
    {Qt::Key_Y, 16, "y", "Y"},
    {Qt::Key_T, 17, "t", "T"},
    {Qt::Key_O, 31, "o", "O"},
    {Qt::Key_U, 32, "u", "U"},
    {Qt::Key_I, 34, "i", "I"},
    {Qt::Key_P, 35, "p", "P"},
    {Qt::Key_L, 37, "l", "L"},
    {Qt::Key_J, 38, "j", "J"},
    {Qt::Key_K, 40, "k", "K"},
    {Qt::Key_N, 45, "n", "N"},
    {Qt::Key_M, 46, "m", "M"},
    {Qt::Key_1, 18, "1", "!"},
    {Qt::Key_2, 19, "2", "@"},
    {Qt::Key_3, 20, "3", "#"},
    {Qt::Key_4, 21, "4", "$"},
    {Qt::Key_5, 23, "5", "%"},
    {Qt::Key_6, 22, "6", "^"},
    {Qt::Key_7, 26, "7", "&"},
    {Qt::Key_8, 28, "8", "*"},
    {Qt::Key_9, 25, "9", "("},
    {Qt::Key_0, 29, "0", ")"},
    {Qt::Key_Minus, 27, "-", "_"},
    {Qt::Key_Equal, 24, "=", "+"},
    {Qt::Key_BracketLeft, 33, "[", "{"},
    {Qt::Key_BracketRight, 30, "]", "}"},
    {Qt::Key_Semicolon, 41, ";", ":"},
    {Qt::Key_Apostrophe, 39, "'", "\""},
    {Qt::Key_Comma, 43, ",", "<"},
    {Qt::Key_Period, 47, ".", ">"},
    {Qt::Key_Slash, 44, "/", "?"},
    {Qt::Key_Backslash, 42, "\\", "|"},
    {Qt::Key_QuoteLeft, 50, "`", "~"},
    {Qt::Key_Space, 49, " ", " "},
    {Qt::Key_Return, 36, "\r", "\r"},
    {Qt::Key_Enter, 76, "\r", "\r"},
    {Qt::Key_Tab, 48, "\t", "\t"},
    {Qt::Key_Backspace, 51, "\b", "\b"},
    {Qt::Key_Escape, 53, "\x1b", "\x1b"},
    {Qt::Key_Delete, 117, "\x7f", "\x7f"},
    {Qt::Key_Left, 123, "", ""},
    {Qt::Key_Right, 124, "", ""},
    {Qt::Key_Down, 125, "", ""},
    {Qt::Key_Up, 126, "", ""},
    {Qt::Key_Home, 115, "", ""},
    {Qt::Key_End, 119, "", ""},
    {Qt::Key_PageUp, 116, "", ""},
    {Qt::Key_PageDown, 121, "", ""},
    {Qt::Key_Shift, 56, "", ""},
    {Qt::Key_Control, 59, "", ""},
    {Qt::Key_Alt, 58, "", ""},
    {Qt::Key_Meta, 55, "", ""},
    {Qt::Key_CapsLock, 57, "", ""},
    {Qt::Key_NumLock, 71, "", ""},
    {Qt::Key_F1, 122, "", ""},
    {Qt::Key_F2, 120, "", ""},
    {Qt::Key_F3, 99, "", ""},
    {Qt::Key_F4, 118, "", ""},
    {Qt::Key_F5, 96, "", ""},
    {Qt::Key_F6, 97, "", ""},
    {Qt::Key_F7, 98, "", ""},
    {Qt::Key_F8, 100, "", ""},
    {Qt::Key_F9, 101, "", ""},
    {Qt::Key_F10, 109, "", ""},
    {Qt::Key_F11, 103, "", ""},
    {Qt::Key_F12, 111, "", ""},
    {Qt::Key_F13, 105, "", ""},
    {Qt::Key_F14, 107, "", ""},
    {Qt::Key_F15, 113, "", ""},
    {Qt::Key_F16, 106, "", ""},
    {Qt::Key_F17, 64, "", ""},
    {Qt::Key_F18, 79, "", ""},
    {Qt::Key_F19, 80, "", ""},
    {Qt::Key_F20, 90, "", ""},
};

constexpr std::pair<Qt::Key, int> qtSystemKeys[] = {
    {Qt::Key_VolumeUp, 0},
    {Qt::Key_VolumeDown, 1},
    {Qt::Key_MonBrightnessUp, 2},
    {Qt::Key_MonBrightnessDown, 3},
    {Qt::Key_KeyboardBrightnessDown, 5},
    {Qt::Key_KeyboardBrightnessUp, 6},
    {Qt::Key_VolumeMute, 7},
    {Qt::Key_MediaTogglePlayPause, 16},
    {Qt::Key_MediaNext, 19},
    {Qt::Key_MediaPrevious, 20},
    {Qt::Key_MediaPlay, 16},
};

template <typename Table, typename Key> std::optional<int> lookUp(const Table& table, Key key) {
    for (const auto& [from, to] : table) {
        if (from == key) {
            return to;
        }
    }
    return std::nullopt;
}

std::optional<PhysicalKey> byScanCode(quint32 scanCode) {
    if (scanCode < 8) {
        return std::nullopt;
    }
    const int evdev = static_cast<int>(scanCode) - 8;
    if (const auto type = lookUp(evdevToSystemKey, evdev)) {
        return PhysicalKey{true, *type};
    }
    if (const auto code = lookUp(evdevToMac, evdev)) {
        return PhysicalKey{false, *code};
    }
    if (const auto code = lookUp(evdevHighFunctionKeys, evdev)) {
        return PhysicalKey{false, *code};
    }
    return std::nullopt;
}

std::optional<PhysicalKey> byQtKey(int key) {
    if (const auto type = lookUp(qtSystemKeys, static_cast<Qt::Key>(key))) {
        return PhysicalKey{true, *type};
    }
    for (const QtKeyInfo& info : qtKeys) {
        if (info.key == key) {
            return PhysicalKey{false, info.macCode};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<PhysicalKey> physicalKeyOf(const QKeyEvent& event) {
    if (const auto key = byScanCode(event.nativeScanCode())) {
        return key;
    }
    return byQtKey(event.key());
}

QtKeyStroke qtKeyStrokeOf(int virtualKeyCode, std::uint64_t flags) {
    QtKeyStroke stroke;
    if (flags & 0x20000) {
        stroke.modifiers |= Qt::ShiftModifier;
    }
    if (flags & 0x40000) {
        stroke.modifiers |= Qt::ControlModifier;
    }
    if (flags & 0x80000) {
        stroke.modifiers |= Qt::AltModifier;
    }
    if (flags & 0x100000) {
        stroke.modifiers |= Qt::MetaModifier;
    }
    for (const QtKeyInfo& info : qtKeys) {
        if (info.macCode == virtualKeyCode) {
            stroke.key = info.key;
            const bool shifted = (flags & 0x20000) != 0;
            const bool textual = (stroke.modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
            stroke.text =
                textual ? QString::fromLatin1(shifted ? info.shiftedText : info.text) : QString();
            break;
        }
    }
    return stroke;
}

} // namespace velmora::platform
