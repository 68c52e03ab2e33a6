#pragma once

#include "model/Hash.h"
#include "model/SourceKey.h"
#include "model/TargetAction.h"
#include "model/Uuid.h"

namespace velmora::model {

// One entry of the mapping list. Identity is `id`; equality compares every field.
struct KeyMapping {
    Uuid id;
    SourceKey sourceKey = SourceKey::regular(KeyCode::a);
    TargetAction targetAction = TargetAction::block();
    bool isEnabled = true;

    bool operator==(const KeyMapping&) const = default;
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::KeyMapping> {
    std::size_t operator()(const velmora::model::KeyMapping& mapping) const noexcept {
        std::size_t seed = std::hash<velmora::model::Uuid>{}(mapping.id);
        velmora::model::hashCombine(seed, mapping.sourceKey);
        velmora::model::hashCombine(seed, mapping.targetAction);
        velmora::model::hashCombine(seed, mapping.isEnabled);
        return seed;
    }
};
