#pragma once

#include <filesystem>
#include <string_view>

namespace velmora::platform {

// The folder of the running executable (empty when it cannot be found).
std::filesystem::path executableDirectory();

// A tool path from a build setting: an absolute path as it is, a bare name next to the running
// executable (where the build and the install both put Velmora's own tools). When the
// executable's folder is unknown the name stays relative, which no process runner starts.
std::filesystem::path resolveToolPath(std::string_view setting);

} // namespace velmora::platform
