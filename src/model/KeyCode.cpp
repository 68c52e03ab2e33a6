#include "model/KeyCode.h"

#include <array>

namespace velmora::model {
namespace {

struct KeyInfo {
    KeyCode key;
    std::string_view caseName;
    std::string_view displayName;
    std::string_view symbol;
    std::uint64_t modifierFlag;
};

// One row per key, in declaration order. Keys without a glyph carry their display name as symbol.
constexpr std::array<KeyInfo, keyCodeCount> keyTable{{
    {KeyCode::a, "a", "A", "A", 0},
    {KeyCode::s, "s", "S", "S", 0},
    {KeyCode::d, "d", "D", "D", 0},
    {KeyCode::f, "f", "F", "F", 0},
    {KeyCode::h, "h", "H", "H", 0},
    {KeyCode::g, "g", "G", "G", 0},
    {KeyCode::z, "z", "Z", "Z", 0},
    {KeyCode::x, "x", "X", "X", 0},
    {KeyCode::c, "c", "C", "C", 0},
    {KeyCode::v, "v", "V", "V", 0},
    {KeyCode::b, "b", "B", "B", 0},
    {KeyCode::q, "q", "Q", "Q", 0},
    {KeyCode::w, "w", "W", "W", 0},
    {KeyCode::e, "e", "E", "E", 0},
    {KeyCode::r, "r", "R", "R", 0},
    {KeyCode::y, "y", "Y", "Y", 0},
    {KeyCode::t, "t", "T", "T", 0},
    {KeyCode::o, "o", "O", "O", 0},
    {KeyCode::u, "u", "U", "U", 0},
    {KeyCode::i, "i", "I", "I", 0},
    {KeyCode::p, "p", "P", "P", 0},
    {KeyCode::l, "l", "L", "L", 0},
    {KeyCode::j, "j", "J", "J", 0},
    {KeyCode::k, "k", "K", "K", 0},
    {KeyCode::n, "n", "N", "N", 0},
    {KeyCode::m, "m", "M", "M", 0},
    {KeyCode::one, "one", "1", "1", 0},
    {KeyCode::two, "two", "2", "2", 0},
    {KeyCode::three, "three", "3", "3", 0},
    {KeyCode::four, "four", "4", "4", 0},
    {KeyCode::five, "five", "5", "5", 0},
    {KeyCode::six, "six", "6", "6", 0},
    {KeyCode::seven, "seven", "7", "7", 0},
    {KeyCode::eight, "eight", "8", "8", 0},
    {KeyCode::nine, "nine", "9", "9", 0},
    {KeyCode::zero, "zero", "0", "0", 0},
    {KeyCode::capsLock, "capsLock", "Caps Lock", "⇪", flag::alphaShift},
    {KeyCode::escape, "escape", "Escape", "⎋", 0},
    {KeyCode::tab, "tab", "Tab", "⇥", 0},
    {KeyCode::space, "space", "Space", "␣", 0},
    {KeyCode::delete_, "delete", "Delete", "⌫", 0},
    {KeyCode::forwardDelete, "forwardDelete", "Forward Delete", "⌦", 0},
    {KeyCode::returnKey, "returnKey", "Return", "↩", 0},
    {KeyCode::backslash, "backslash", "\\", "\\", 0},
    {KeyCode::grave, "grave", "`", "`", 0},
    {KeyCode::minus, "minus", "-", "-", 0},
    {KeyCode::equal, "equal", "=", "=", 0},
    {KeyCode::leftBracket, "leftBracket", "[", "[", 0},
    {KeyCode::rightBracket, "rightBracket", "]", "]", 0},
    {KeyCode::semicolon, "semicolon", ";", ";", 0},
    {KeyCode::quote, "quote", "'", "'", 0},
    {KeyCode::comma, "comma", ",", ",", 0},
    {KeyCode::period, "period", ".", ".", 0},
    {KeyCode::slash, "slash", "/", "/", 0},
    {KeyCode::f1, "f1", "F1", "F1", 0},
    {KeyCode::f2, "f2", "F2", "F2", 0},
    {KeyCode::f3, "f3", "F3", "F3", 0},
    {KeyCode::f4, "f4", "F4", "F4", 0},
    {KeyCode::f5, "f5", "F5", "F5", 0},
    {KeyCode::f6, "f6", "F6", "F6", 0},
    {KeyCode::f7, "f7", "F7", "F7", 0},
    {KeyCode::f8, "f8", "F8", "F8", 0},
    {KeyCode::f9, "f9", "F9", "F9", 0},
    {KeyCode::f10, "f10", "F10", "F10", 0},
    {KeyCode::f11, "f11", "F11", "F11", 0},
    {KeyCode::f12, "f12", "F12", "F12", 0},
    {KeyCode::f13, "f13", "F13", "F13", 0},
    {KeyCode::f14, "f14", "F14", "F14", 0},
    {KeyCode::f15, "f15", "F15", "F15", 0},
    {KeyCode::f16, "f16", "F16", "F16", 0},
    {KeyCode::f17, "f17", "F17", "F17", 0},
    {KeyCode::f18, "f18", "F18", "F18", 0},
    {KeyCode::f19, "f19", "F19", "F19", 0},
    {KeyCode::f20, "f20", "F20", "F20", 0},
    {KeyCode::leftArrow, "leftArrow", "←", "←", 0},
    {KeyCode::rightArrow, "rightArrow", "→", "→", 0},
    {KeyCode::downArrow, "downArrow", "↓", "↓", 0},
    {KeyCode::upArrow, "upArrow", "↑", "↑", 0},
    {KeyCode::home, "home", "Home", "Home", 0},
    {KeyCode::end, "end", "End", "End", 0},
    {KeyCode::pageUp, "pageUp", "Page Up", "Page Up", 0},
    {KeyCode::pageDown, "pageDown", "Page Down", "Page Down", 0},
    {KeyCode::globe, "globe", "Globe", "🌐", 0},
    {KeyCode::launchpad, "launchpad", "Launchpad", "🚀", 0},
    {KeyCode::dictation, "dictation", "Dictation", "🎤", 0},
    {KeyCode::doNotDisturb, "doNotDisturb", "Do Not Disturb", "🌙", 0},
    {KeyCode::missionControl, "missionControl", "Mission Control", "⌃↑", 0},
    {KeyCode::leftShift, "leftShift", "Left Shift", "⇧", flag::shift},
    {KeyCode::rightShift, "rightShift", "Right Shift", "⇧", flag::shift},
    {KeyCode::leftControl, "leftControl", "Left Control", "⌃", flag::control},
    {KeyCode::rightControl, "rightControl", "Right Control", "⌃", flag::control},
    {KeyCode::leftOption, "leftOption", "Left Option", "⌥", flag::option},
    {KeyCode::rightOption, "rightOption", "Right Option", "⌥", flag::option},
    {KeyCode::leftCommand, "leftCommand", "Left Command", "⌘", flag::command},
    {KeyCode::rightCommand, "rightCommand", "Right Command", "⌘", flag::command},
    {KeyCode::function, "function", "Fn", "fn", flag::function},
    {KeyCode::keypad0, "keypad0", "Keypad 0", "Keypad 0", 0},
    {KeyCode::keypad1, "keypad1", "Keypad 1", "Keypad 1", 0},
    {KeyCode::keypad2, "keypad2", "Keypad 2", "Keypad 2", 0},
    {KeyCode::keypad3, "keypad3", "Keypad 3", "Keypad 3", 0},
    {KeyCode::keypad4, "keypad4", "Keypad 4", "Keypad 4", 0},
    {KeyCode::keypad5, "keypad5", "Keypad 5", "Keypad 5", 0},
    {KeyCode::keypad6, "keypad6", "Keypad 6", "Keypad 6", 0},
    {KeyCode::keypad7, "keypad7", "Keypad 7", "Keypad 7", 0},
    {KeyCode::keypad8, "keypad8", "Keypad 8", "Keypad 8", 0},
    {KeyCode::keypad9, "keypad9", "Keypad 9", "Keypad 9", 0},
    {KeyCode::keypadDecimal, "keypadDecimal", "Keypad .", "Keypad .", 0},
    {KeyCode::keypadMultiply, "keypadMultiply", "Keypad *", "Keypad *", 0},
    {KeyCode::keypadPlus, "keypadPlus", "Keypad +", "Keypad +", 0},
    {KeyCode::keypadClear, "keypadClear", "Keypad Clear", "Keypad Clear", 0},
    {KeyCode::keypadDivide, "keypadDivide", "Keypad /", "Keypad /", 0},
    {KeyCode::keypadEnter, "keypadEnter", "Keypad Enter", "Keypad Enter", 0},
    {KeyCode::keypadMinus, "keypadMinus", "Keypad -", "Keypad -", 0},
    {KeyCode::keypadEquals, "keypadEquals", "Keypad =", "Keypad =", 0},
}};

constexpr int maxRawValue = 179;

// Virtual key code -> row of keyTable (-1: no key), so conversions never search.
constexpr std::array<std::int16_t, maxRawValue + 1> makeRowByCode() {
    std::array<std::int16_t, maxRawValue + 1> rows{};
    rows.fill(-1);
    for (std::size_t row = 0; row < keyTable.size(); ++row) {
        rows[static_cast<std::size_t>(rawValue(keyTable[row].key))] =
            static_cast<std::int16_t>(row);
    }
    return rows;
}

constexpr auto rowByCode = makeRowByCode();

constexpr std::array<KeyCode, keyCodeCount> makeAllKeys() {
    std::array<KeyCode, keyCodeCount> keys{};
    for (std::size_t row = 0; row < keyTable.size(); ++row) {
        keys[row] = keyTable[row].key;
    }
    return keys;
}

constexpr auto allKeys = makeAllKeys();

const KeyInfo& info(KeyCode key) {
    return keyTable[static_cast<std::size_t>(rowByCode[static_cast<std::size_t>(rawValue(key))])];
}

} // namespace

std::optional<KeyCode> keyCodeFromRaw(long long raw) {
    if (raw < 0 || raw > maxRawValue) {
        return std::nullopt;
    }
    const int row = rowByCode[static_cast<std::size_t>(raw)];
    if (row < 0) {
        return std::nullopt;
    }
    return keyTable[static_cast<std::size_t>(row)].key;
}

std::span<const KeyCode> allKeyCodes() {
    return allKeys;
}

std::string_view displayName(KeyCode key) {
    return info(key).displayName;
}

std::string_view symbol(KeyCode key) {
    return info(key).symbol;
}

std::optional<std::uint64_t> modifierFlag(KeyCode key) {
    const std::uint64_t mask = info(key).modifierFlag;
    return mask == 0 ? std::nullopt : std::optional(mask);
}

std::string_view caseName(KeyCode key) {
    return info(key).caseName;
}

std::optional<KeyCode> keyCodeFromCaseName(std::string_view name) {
    for (const KeyInfo& row : keyTable) {
        if (row.caseName == name) {
            return row.key;
        }
    }
    return std::nullopt;
}

} // namespace velmora::model
