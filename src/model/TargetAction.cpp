#include "model/TargetAction.h"

#include "model/Hash.h"

namespace velmora::model {

std::size_t TargetAction::hash() const {
    std::size_t seed = m_value.index();
    if (const auto* key = std::get_if<Key>(&m_value)) {
        hashCombine(seed, rawValue(key->key));
    } else if (const auto* combination = std::get_if<Combination>(&m_value)) {
        hashCombine(seed, rawValue(combination->key));
        hashCombine(seed, combination->modifiers);
    }
    return seed;
}

} // namespace velmora::model
