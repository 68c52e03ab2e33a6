#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::core {

// The version document the update server publishes.
struct VersionInfo {
    std::string version; // numbers separated by full stops, such as "1.3.0"
    std::int64_t build = 0;
    std::string downloadURL;
    std::string releaseNotes;

    bool operator==(const VersionInfo&) const = default;
};

// One JSON object with all four members, each of exactly its type ("build" an integer that
// fits 64 bits, the others strings); other members are ignored. Anything else is no document.
std::optional<VersionInfo> decodeVersionInfo(std::string_view json);

} // namespace velmora::core
