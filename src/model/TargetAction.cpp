#include "model/TargetAction.h"

#include "model/Hash.h"
#include "model/Overloaded.h"

namespace velmora::model {

std::size_t TargetAction::hash() const {
    std::size_t seed = m_value.index();
    std::visit(Overloaded{
                   [](const Block&) {},
                   [&](const Key& key) { hashCombine(seed, rawValue(key.key)); },
                   [&](const Combination& combination) {
                       hashCombine(seed, rawValue(combination.key));
                       hashCombine(seed, combination.modifiers);
                   },
               },
               m_value);
    return seed;
}

} // namespace velmora::model
