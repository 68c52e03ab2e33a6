#pragma once

#include "model/Hash.h"
#include "model/Modifiers.h"
#include "model/SourceKey.h"

#include <string>

namespace velmora::model {

// A key captured by the recorder or chosen in the picker, with the modifiers held or ticked.
struct RecordedKey {
    SourceKey sourceKey;
    Modifiers modifiers;

    bool operator==(const RecordedKey&) const = default;

    // Modifier glyphs (⌃ ⌥ ⇧ ⌘) followed by the key's symbol, e.g. "⌃⌥K".
    std::string displayString() const {
        return modifiers.symbols() + std::string(sourceKey.symbol());
    }
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::RecordedKey> {
    std::size_t operator()(const velmora::model::RecordedKey& key) const noexcept {
        std::size_t seed = std::hash<velmora::model::SourceKey>{}(key.sourceKey);
        velmora::model::hashCombine(seed, key.modifiers);
        return seed;
    }
};
