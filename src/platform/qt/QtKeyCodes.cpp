#include "platform/qt/QtKeyCodes.h"

#include "model/KeyCode.h"
#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

#include <utility>

namespace velmora::platform {
namespace {

using model::KeyCode;
using model::SystemKeyID;

// Qt's keys for Velmora's: what a key event names where the platform gives no scan code (the
// offscreen platform, tests), and what the events the engine posts become. The texts are what the
// key types on a US layout, without and with shift.
struct QtKeyInfo {
    Qt::Key key;
    KeyCode code;
    const char* text; // without shift
    const char* shiftedText;
};

constexpr QtKeyInfo qtKeys[] = {
    {Qt::Key_A, KeyCode::a, "a", "A"},
    {Qt::Key_S, KeyCode::s, "s", "S"},
    {Qt::Key_D, KeyCode::d, "d", "D"},
    {Qt::Key_F, KeyCode::f, "f", "F"},
    {Qt::Key_H, KeyCode::h, "h", "H"},
    {Qt::Key_G, KeyCode::g, "g", "G"},
    {Qt::Key_Z, KeyCode::z, "z", "Z"},
    {Qt::Key_X, KeyCode::x, "x", "X"},
    {Qt::Key_C, KeyCode::c, "c", "C"},
    {Qt::Key_V, KeyCode::v, "v", "V"},
    {Qt::Key_B, KeyCode::b, "b", "B"},
    {Qt::Key_Q, KeyCode::q, "q", "Q"},
    {Qt::Key_W, KeyCode::w, "w", "W"},
    {Qt::Key_E, KeyCode::e, "e", "E"},
    {Qt::Key_R, KeyCode::r, "r", "R"},
    {Qt::Key_Y, KeyCode::y, "y", "Y"},
    {Qt::Key_T, KeyCode::t, "t", "T"},
    {Qt::Key_O, KeyCode::o, "o", "O"},
    {Qt::Key_U, KeyCode::u, "u", "U"},
    {Qt::Key_I, KeyCode::i, "i", "I"},
    {Qt::Key_P, KeyCode::p, "p", "P"},
    {Qt::Key_L, KeyCode::l, "l", "L"},
    {Qt::Key_J, KeyCode::j, "j", "J"},
    {Qt::Key_K, KeyCode::k, "k", "K"},
    {Qt::Key_N, KeyCode::n, "n", "N"},
    {Qt::Key_M, KeyCode::m, "m", "M"},
    {Qt::Key_1, KeyCode::one, "1", "!"},
    {Qt::Key_2, KeyCode::two, "2", "@"},
    {Qt::Key_3, KeyCode::three, "3", "#"},
    {Qt::Key_4, KeyCode::four, "4", "$"},
    {Qt::Key_5, KeyCode::five, "5", "%"},
    {Qt::Key_6, KeyCode::six, "6", "^"},
    {Qt::Key_7, KeyCode::seven, "7", "&"},
    {Qt::Key_8, KeyCode::eight, "8", "*"},
    {Qt::Key_9, KeyCode::nine, "9", "("},
    {Qt::Key_0, KeyCode::zero, "0", ")"},
    {Qt::Key_Minus, KeyCode::minus, "-", "_"},
    {Qt::Key_Equal, KeyCode::equal, "=", "+"},
    {Qt::Key_BracketLeft, KeyCode::leftBracket, "[", "{"},
    {Qt::Key_BracketRight, KeyCode::rightBracket, "]", "}"},
    {Qt::Key_Semicolon, KeyCode::semicolon, ";", ":"},
    {Qt::Key_Apostrophe, KeyCode::quote, "'", "\""},
    {Qt::Key_Comma, KeyCode::comma, ",", "<"},
    {Qt::Key_Period, KeyCode::period, ".", ">"},
    {Qt::Key_Slash, KeyCode::slash, "/", "?"},
    {Qt::Key_Backslash, KeyCode::backslash, "\\", "|"},
    {Qt::Key_QuoteLeft, KeyCode::grave, "`", "~"},
    {Qt::Key_Space, KeyCode::space, " ", " "},
    {Qt::Key_Return, KeyCode::returnKey, "\r", "\r"},
    {Qt::Key_Enter, KeyCode::keypadEnter, "\r", "\r"},
    {Qt::Key_Tab, KeyCode::tab, "\t", "\t"},
    {Qt::Key_Backspace, KeyCode::delete_, "\b", "\b"},
    {Qt::Key_Escape, KeyCode::escape, "\x1b", "\x1b"},
    {Qt::Key_Delete, KeyCode::forwardDelete, "\x7f", "\x7f"},
    {Qt::Key_Left, KeyCode::leftArrow, "", ""},
    {Qt::Key_Right, KeyCode::rightArrow, "", ""},
    {Qt::Key_Down, KeyCode::downArrow, "", ""},
    {Qt::Key_Up, KeyCode::upArrow, "", ""},
    {Qt::Key_Home, KeyCode::home, "", ""},
    {Qt::Key_End, KeyCode::end, "", ""},
    {Qt::Key_PageUp, KeyCode::pageUp, "", ""},
    {Qt::Key_PageDown, KeyCode::pageDown, "", ""},
    {Qt::Key_Shift, KeyCode::leftShift, "", ""},
    {Qt::Key_Control, KeyCode::leftControl, "", ""},
    {Qt::Key_Alt, KeyCode::leftOption, "", ""},
    {Qt::Key_Meta, KeyCode::leftCommand, "", ""},
    {Qt::Key_CapsLock, KeyCode::capsLock, "", ""},
    {Qt::Key_NumLock, KeyCode::keypadClear, "", ""},
    {Qt::Key_F1, KeyCode::f1, "", ""},
    {Qt::Key_F2, KeyCode::f2, "", ""},
    {Qt::Key_F3, KeyCode::f3, "", ""},
    {Qt::Key_F4, KeyCode::f4, "", ""},
    {Qt::Key_F5, KeyCode::f5, "", ""},
    {Qt::Key_F6, KeyCode::f6, "", ""},
    {Qt::Key_F7, KeyCode::f7, "", ""},
    {Qt::Key_F8, KeyCode::f8, "", ""},
    {Qt::Key_F9, KeyCode::f9, "", ""},
    {Qt::Key_F10, KeyCode::f10, "", ""},
    {Qt::Key_F11, KeyCode::f11, "", ""},
    {Qt::Key_F12, KeyCode::f12, "", ""},
    {Qt::Key_F13, KeyCode::f13, "", ""},
    {Qt::Key_F14, KeyCode::f14, "", ""},
    {Qt::Key_F15, KeyCode::f15, "", ""},
    {Qt::Key_F16, KeyCode::f16, "", ""},
    {Qt::Key_F17, KeyCode::f17, "", ""},
    {Qt::Key_F18, KeyCode::f18, "", ""},
    {Qt::Key_F19, KeyCode::f19, "", ""},
    {Qt::Key_F20, KeyCode::f20, "", ""},
};

constexpr std::pair<Qt::Key, SystemKeyID> qtSystemKeys[] = {
    {Qt::Key_VolumeUp, SystemKeyID::volumeUp},
    {Qt::Key_VolumeDown, SystemKeyID::volumeDown},
    {Qt::Key_MonBrightnessUp, SystemKeyID::brightnessUp},
    {Qt::Key_MonBrightnessDown, SystemKeyID::brightnessDown},
    {Qt::Key_KeyboardBrightnessDown, SystemKeyID::keyboardBacklightDown},
    {Qt::Key_KeyboardBrightnessUp, SystemKeyID::keyboardBacklightUp},
    {Qt::Key_VolumeMute, SystemKeyID::mute},
    {Qt::Key_MediaTogglePlayPause, SystemKeyID::playPause},
    {Qt::Key_MediaNext, SystemKeyID::nextTrack},
    {Qt::Key_MediaPrevious, SystemKeyID::previousTrack},
    {Qt::Key_MediaPlay, SystemKeyID::playPause},
};

// X11 key codes are Linux input codes + 8, and follow the physical key whatever the layout.
constexpr quint32 x11KeyCodeOffset = 8;

std::optional<PhysicalKey> byScanCode(quint32 scanCode) {
    if (scanCode < x11KeyCodeOffset) {
        return std::nullopt;
    }
    const int linuxCode = static_cast<int>(scanCode - x11KeyCodeOffset);
    if (const auto key = model::systemKeyFromLinuxInput(linuxCode)) {
        return PhysicalKey{true, model::rawValue(*key)};
    }
    if (const auto code = model::virtualKeyCodeFromLinuxInput(linuxCode)) {
        return PhysicalKey{false, *code};
    }
    return std::nullopt;
}

std::optional<PhysicalKey> byQtKey(int key) {
    for (const auto& [qtKey, systemKey] : qtSystemKeys) {
        if (qtKey == key) {
            return PhysicalKey{true, model::rawValue(systemKey)};
        }
    }
    for (const QtKeyInfo& info : qtKeys) {
        if (info.key == key) {
            return PhysicalKey{false, model::rawValue(info.code)};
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
    const bool shifted = (flags & model::flag::shift) != 0;
    if (shifted) {
        stroke.modifiers |= Qt::ShiftModifier;
    }
    if (flags & model::flag::control) {
        stroke.modifiers |= Qt::ControlModifier;
    }
    if (flags & model::flag::option) {
        stroke.modifiers |= Qt::AltModifier;
    }
    if (flags & model::flag::command) {
        stroke.modifiers |= Qt::MetaModifier;
    }
    for (const QtKeyInfo& info : qtKeys) {
        if (model::rawValue(info.code) == virtualKeyCode) {
            stroke.key = info.key;
            const bool textual = (stroke.modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
            stroke.text =
                textual ? QString::fromLatin1(shifted ? info.shiftedText : info.text) : QString();
            break;
        }
    }
    return stroke;
}

} // namespace velmora::platform
