#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::core {

// An optional "+" or "-" followed by one or more ASCII digits, nothing else, within 64 bits.
// Text that is longer than that range allows does not convert: it is not clamped.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// The numbers of a version text: the pieces between full stops that convert with
// decimalInteger, in order; empty pieces and pieces that do not convert are left out.
std::vector<std::int64_t> versionNumbers(std::string_view version);

} // namespace velmora::core
