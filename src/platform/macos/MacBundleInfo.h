#pragma once

#include "platform/BundleInfo.h"

namespace velmora::platform::mac {

// The main bundle's identifier and versions; an entry that is missing or not text is absent.
BundleInfo readMainBundleInfo();

} // namespace velmora::platform::mac
