// The stored mapping document reader: any bytes either read or are rejected with a reason, and
// a document that reads is written back to a document that reads to the same list, in the same
// order, and is written the same way again.
#include "FuzzCheck.h"
#include "model/MappingJson.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using velmora::fuzz::check;
using velmora::model::decodeMappings;
using velmora::model::encodeMappings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeMappings(document);
    if (!decoded) {
        check(!decoded.error.empty(), "a rejected document says why");
        return 0;
    }
    const std::string encoded = encodeMappings(*decoded.mappings);
    const auto again = decodeMappings(encoded);
    check(static_cast<bool>(again), "an encoded list reads");
    check(*again.mappings == *decoded.mappings, "an encoded list reads back equal");
    check(encodeMappings(*again.mappings) == encoded, "encoding is stable");
    return 0;
}
