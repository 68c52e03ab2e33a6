#include "capture/KeyPicker.h"

#include "model/SourceKey.h"

#include <algorithm>
#include <array>

namespace velmora::core {
namespace {

using K = model::KeyCode;

constexpr std::array<KeyCategory, 8> categories = {
    KeyCategory::letters, KeyCategory::numbers,    KeyCategory::fKeys,  KeyCategory::modifiers,
    KeyCategory::special, KeyCategory::navigation, KeyCategory::numpad, KeyCategory::media};

constexpr std::array letterKeys = {K::a, K::b, K::c, K::d, K::e, K::f, K::g, K::h, K::i,
                                   K::j, K::k, K::l, K::m, K::n, K::o, K::p, K::q, K::r,
                                   K::s, K::t, K::u, K::v, K::w, K::x, K::y, K::z};
constexpr std::array numberKeys = {K::one, K::two,   K::three, K::four, K::five,
                                   K::six, K::seven, K::eight, K::nine, K::zero};
constexpr std::array functionKeys = {K::f1,  K::f2,  K::f3,  K::f4,  K::f5,  K::f6,  K::f7,
                                     K::f8,  K::f9,  K::f10, K::f11, K::f12, K::f13, K::f14,
                                     K::f15, K::f16, K::f17, K::f18, K::f19, K::f20};
constexpr std::array modifierKeys = {K::capsLock,     K::leftShift,  K::rightShift,  K::leftControl,
                                     K::rightControl, K::leftOption, K::rightOption, K::leftCommand,
                                     K::rightCommand, K::function};
constexpr std::array specialKeys = {
    K::escape,    K::tab,   K::space, K::delete_, K::forwardDelete, K::returnKey,
    K::backslash, K::grave, K::minus, K::equal,   K::leftBracket,   K::rightBracket,
    K::semicolon, K::quote, K::comma, K::period,  K::slash};
constexpr std::array navigationKeys = {K::leftArrow, K::rightArrow, K::upArrow, K::downArrow,
                                       K::home,      K::end,        K::pageUp,  K::pageDown};
constexpr std::array numpadKeys = {
    K::keypad0,       K::keypad1,        K::keypad2,    K::keypad3,     K::keypad4,
    K::keypad5,       K::keypad6,        K::keypad7,    K::keypad8,     K::keypad9,
    K::keypadDecimal, K::keypadMultiply, K::keypadPlus, K::keypadMinus, K::keypadDivide,
    K::keypadEnter,   K::keypadEquals,   K::keypadClear};
// The regular keys of these names; the system keys are never offered.
constexpr std::array mediaKeys = {K::globe, K::launchpad, K::dictation, K::doNotDisturb,
                                  K::missionControl};

// ASCII is enough: every non-ASCII character of the key names and symbols is caseless, so
// folding other letters could never produce a match.
std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

} // namespace

std::span<const KeyCategory> allKeyCategories() {
    return categories;
}

std::string_view title(KeyCategory category) {
    switch (category) {
    case KeyCategory::letters:
        return "Letters";
    case KeyCategory::numbers:
        return "Numbers";
    case KeyCategory::fKeys:
        return "F-Keys";
    case KeyCategory::modifiers:
        return "Modifiers";
    case KeyCategory::special:
        return "Special";
    case KeyCategory::navigation:
        return "Navigation";
    case KeyCategory::numpad:
        return "Numpad";
    case KeyCategory::media:
        return "Media & System";
    }
    return {};
}

std::optional<KeyCategory> keyCategoryFromTitle(std::string_view text) {
    for (const KeyCategory category : categories) {
        if (title(category) == text) {
            return category;
        }
    }
    return std::nullopt;
}

std::span<const model::KeyCode> keys(KeyCategory category) {
    switch (category) {
    case KeyCategory::letters:
        return letterKeys;
    case KeyCategory::numbers:
        return numberKeys;
    case KeyCategory::fKeys:
        return functionKeys;
    case KeyCategory::modifiers:
        return modifierKeys;
    case KeyCategory::special:
        return specialKeys;
    case KeyCategory::navigation:
        return navigationKeys;
    case KeyCategory::numpad:
        return numpadKeys;
    case KeyCategory::media:
        return mediaKeys;
    }
    return {};
}

std::vector<model::KeyCode> filteredKeys(std::string_view searchText) {
    const std::string needle = lowercased(searchText);
    std::vector<model::KeyCode> result;
    for (const model::KeyCode key : model::allKeyCodes()) {
        if (lowercased(model::displayName(key)).find(needle) != std::string::npos ||
            lowercased(model::symbol(key)).find(needle) != std::string::npos) {
            result.push_back(key);
        }
    }
    return result;
}

std::vector<model::KeyCode> KeyPicker::shownKeys() const {
    if (isSearching()) {
        return filteredKeys(m_searchText);
    }
    const auto shown = keys(m_selectedCategory);
    return {shown.begin(), shown.end()};
}

model::RecordedKey KeyPicker::selectKey(model::KeyCode key) const {
    model::Modifiers modifiers;
    if (m_allowModifiers) {
        modifiers = m_modifiers;
    }
    return model::RecordedKey{model::SourceKey::regular(key), modifiers};
}

} // namespace velmora::core
