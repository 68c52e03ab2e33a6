#include "model/SystemKeyID.h"

#include "model/CodeIndex.h"

#include <array>

namespace velmora::model {
namespace {

struct SystemKeyInfo {
    SystemKeyID key;
    std::string_view caseName;
    std::string_view displayName;
    std::string_view symbol;
};

constexpr std::array<SystemKeyInfo, systemKeyCount> systemKeyTable{{
#define VELMORA_SYSTEM_KEY(name, keyType, displayName, symbol, ...)                                \
    {SystemKeyID::name, #name, displayName, symbol},
#include "model/SystemKeys.def"
}};

constexpr std::size_t keyTypeCount =
    indexSizeOf(systemKeyTable, [](const SystemKeyInfo& row) { return rawValue(row.key); });

// Key type -> row of systemKeyTable.
constexpr auto rowByKeyType = [] {
    CodeIndex<std::size_t, keyTypeCount> rows;
    for (std::size_t row = 0; row < systemKeyTable.size(); ++row) {
        rows.add(rawValue(systemKeyTable[row].key), row);
    }
    return rows;
}();

const SystemKeyInfo& info(SystemKeyID key) {
    // Every enumerator has a row; value_or keeps an out-of-range cast from reading past the table.
    return systemKeyTable[rowByKeyType.find(rawValue(key)).value_or(0)];
}

} // namespace

std::optional<SystemKeyID> systemKeyFromRaw(long long raw) {
    const auto row = rowByKeyType.find(raw);
    return row ? std::optional(systemKeyTable[*row].key) : std::nullopt;
}

std::span<const SystemKeyID> allSystemKeys() {
    return detail::systemKeyCatalogue;
}

std::string_view displayName(SystemKeyID key) {
    return info(key).displayName;
}

std::string_view symbol(SystemKeyID key) {
    return info(key).symbol;
}

std::string_view caseName(SystemKeyID key) {
    return info(key).caseName;
}

// Scripts and test notation only; not on the path of a key event, so a scan is enough.
std::optional<SystemKeyID> systemKeyFromCaseName(std::string_view name) {
    for (const SystemKeyInfo& row : systemKeyTable) {
        if (row.caseName == name) {
            return row.key;
        }
    }
    return std::nullopt;
}

} // namespace velmora::model
