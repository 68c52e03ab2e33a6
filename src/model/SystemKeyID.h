#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::model {

// Media and system keys, which arrive as system-defined events. The raw value is the key type
// carried in bits 16-23 of the event's data1 word.
enum class SystemKeyID : int {
#define VELMORA_SYSTEM_KEY(name, keyType, ...) name = keyType,
#include "model/SystemKeys.def"
};

namespace detail {
// Every system key in catalogue order, behind allSystemKeys(); here so that the count is a
// constant.
inline constexpr SystemKeyID systemKeyCatalogue[] = {
#define VELMORA_SYSTEM_KEY(name, ...) SystemKeyID::name,
#include "model/SystemKeys.def"
};
} // namespace detail

inline constexpr std::size_t systemKeyCount = std::size(detail::systemKeyCatalogue);

constexpr int rawValue(SystemKeyID key) {
    return static_cast<int>(key);
}

std::optional<SystemKeyID> systemKeyFromRaw(long long raw);
std::span<const SystemKeyID> allSystemKeys();

std::string_view displayName(SystemKeyID key);
std::string_view symbol(SystemKeyID key);
std::string_view caseName(SystemKeyID key);
std::optional<SystemKeyID> systemKeyFromCaseName(std::string_view name);

} // namespace velmora::model
