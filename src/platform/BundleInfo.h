#pragma once

#include <optional>
#include <string>

namespace velmora::platform {

// What the application bundle says about itself; any entry may be missing.
struct BundleInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> shortVersion; // "CFBundleShortVersionString"
    std::optional<std::string> buildVersion; // "CFBundleVersion"
};

} // namespace velmora::platform
