#include "model/KeyCode.h"

#include "model/CodeIndex.h"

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

// The enumerator's spelling without the underscore that keeps `delete_` clear of the keyword.
constexpr std::string_view caseNameOf(std::string_view spelling) {
    return spelling.ends_with('_') ? spelling.substr(0, spelling.size() - 1) : spelling;
}

constexpr std::string_view symbolOrName(std::string_view symbol, std::string_view displayName) {
    return symbol.empty() ? displayName : symbol;
}

constexpr std::array<KeyInfo, keyCodeCount> keyTable{{
#define VELMORA_KEY(name, virtualCode, displayName, symbol, modifierFlag, ...)                     \
    {KeyCode::name, caseNameOf(#name), displayName, symbolOrName(symbol, displayName),             \
     modifierFlag},
#include "model/KeyCodes.def"
}};

constexpr std::size_t codeCount =
    indexSizeOf(keyTable, [](const KeyInfo& row) { return rawValue(row.key); });

// Virtual key code -> row of keyTable.
constexpr auto rowByCode = [] {
    CodeIndex<std::size_t, codeCount> rows;
    for (std::size_t row = 0; row < keyTable.size(); ++row) {
        rows.add(rawValue(keyTable[row].key), row);
    }
    return rows;
}();

const KeyInfo& info(KeyCode key) {
    // Every enumerator has a row; value_or keeps an out-of-range cast from reading past the table.
    return keyTable[rowByCode.find(rawValue(key)).value_or(0)];
}

} // namespace

std::optional<KeyCode> keyCodeFromRaw(long long raw) {
    const auto row = rowByCode.find(raw);
    return row ? std::optional(keyTable[*row].key) : std::nullopt;
}

std::span<const KeyCode> allKeyCodes() {
    return detail::keyCatalogue;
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

std::optional<std::uint64_t> sideFlag(KeyCode key) {
    switch (key) {
    case KeyCode::leftShift:
        return flag::leftShiftSide;
    case KeyCode::rightShift:
        return flag::rightShiftSide;
    case KeyCode::leftControl:
        return flag::leftControlSide;
    case KeyCode::rightControl:
        return flag::rightControlSide;
    case KeyCode::leftOption:
        return flag::leftOptionSide;
    case KeyCode::rightOption:
        return flag::rightOptionSide;
    case KeyCode::leftCommand:
        return flag::leftCommandSide;
    case KeyCode::rightCommand:
        return flag::rightCommandSide;
    default:
        return std::nullopt;
    }
}

std::string_view caseName(KeyCode key) {
    return info(key).caseName;
}

// Scripts and test notation only; not on the path of a key event, so a scan is enough.
std::optional<KeyCode> keyCodeFromCaseName(std::string_view name) {
    for (const KeyInfo& row : keyTable) {
        if (row.caseName == name) {
            return row.key;
        }
    }
    return std::nullopt;
}

} // namespace velmora::model
