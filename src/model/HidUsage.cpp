#include "model/HidUsage.h"

#include "model/CodeIndex.h"

#include <array>

namespace velmora::model {
namespace {

struct UsageRow {
    KeyCode key;
    int usage; // none where the key has no usage on the keyboard page
};

constexpr std::array<UsageRow, keyCodeCount> usageTable{{
#define VELMORA_KEY(name, virtualCode, displayName, symbol, modifierFlag, hidUsage, ...)           \
    {KeyCode::name, hidUsage},
#include "model/KeyCodes.def"
}};

constexpr std::size_t codeCount =
    indexSizeOf(usageTable, [](const UsageRow& row) { return rawValue(row.key); });
constexpr std::size_t usageCount =
    indexSizeOf(usageTable, [](const UsageRow& row) { return row.usage; });

constexpr auto usageByCode = [] {
    CodeIndex<int, codeCount> usages;
    for (const UsageRow& row : usageTable) {
        if (row.usage != none) {
            usages.add(rawValue(row.key), row.usage);
        }
    }
    return usages;
}();

constexpr auto keyByUsage = [] {
    CodeIndex<KeyCode, usageCount> keys;
    for (const UsageRow& row : usageTable) {
        keys.add(row.usage, row.key);
    }
    return keys;
}();

// The two usages the store names directly must be the ones the table gives their keys.
static_assert(usageByCode.find(rawValue(KeyCode::capsLock)) ==
              static_cast<int>(hidCapsLock & 0xFF));
static_assert(usageByCode.find(rawValue(KeyCode::f18)) == static_cast<int>(hidF18 & 0xFF));

} // namespace

std::optional<std::uint64_t> hidUsageValue(KeyCode key) {
    const auto usage = usageByCode.find(rawValue(key));
    return usage ? std::optional(hidKeyboardPage | static_cast<std::uint64_t>(*usage))
                 : std::nullopt;
}

std::optional<KeyCode> keyCodeForHidUsage(std::uint64_t value) {
    if ((value & ~0xFFULL) != hidKeyboardPage) {
        return std::nullopt;
    }
    return keyByUsage.find(static_cast<long long>(value & 0xFF));
}

} // namespace velmora::model
