#pragma once

#include "model/KeyMapping.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::model {

// The outcome of reading a stored mapping document: the list, or why it was rejected.
struct MappingsDecodeResult {
    std::optional<std::vector<KeyMapping>> mappings;
    std::string error; // the textual description when mappings is empty

    explicit operator bool() const { return mappings.has_value(); }
};

// The stored document: a compact JSON array of mapping objects, in list order.
std::string encodeMappings(std::span<const KeyMapping> mappings);

// Strict reading: one unreadable element rejects the whole document. Unknown members are
// ignored and member order does not matter.
MappingsDecodeResult decodeMappings(std::string_view document);

} // namespace velmora::model
