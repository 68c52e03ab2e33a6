#pragma once

#include "model/KeyMapping.h"

#include <span>

namespace velmora::model {

// The first mapping in list order that is enabled and has this source, or null. Disabled
// mappings are skipped as if absent; modifiers held by the user play no part.
const KeyMapping* firstEnabledMatch(std::span<const KeyMapping> mappings, const SourceKey& source);

} // namespace velmora::model
