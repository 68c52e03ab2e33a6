#include "editor/VersionString.h"

namespace velmora::core {

std::string versionString(const platform::BundleInfo& bundle) {
    return bundle.shortVersion.value_or("1.0") + " (" + bundle.buildVersion.value_or("1") + ")";
}

} // namespace velmora::core
