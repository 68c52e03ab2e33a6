#include "model/MatchingRule.h"

namespace velmora::model {

const KeyMapping* firstEnabledMatch(std::span<const KeyMapping> mappings, const SourceKey& source) {
    for (const KeyMapping& mapping : mappings) {
        if (mapping.isEnabled && mapping.sourceKey == source) {
            return &mapping;
        }
    }
    return nullptr;
}

} // namespace velmora::model
