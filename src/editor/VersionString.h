#pragma once

#include "platform/BundleInfo.h"

#include <string>

namespace velmora::core {

// "1.2 (7)": the short version and the build, each with its fallback ("1.0", "1").
std::string versionString(const platform::BundleInfo& bundle);

} // namespace velmora::core
