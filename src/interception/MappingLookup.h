#pragma once

#include "model/KeyMapping.h"

#include <optional>

namespace velmora::core {

// What the event translation asks of the mapping list for each event.
class MappingLookup {
public:
    virtual ~MappingLookup() = default;

    // The first enabled mapping of the key, in list order.
    virtual std::optional<model::KeyMapping> mappingForKey(model::KeyCode key) const = 0;
    virtual std::optional<model::KeyMapping> mappingForSystemKey(model::SystemKeyID key) const = 0;
    // The Caps Lock mapping while the HID layer turns Caps Lock into F18.
    virtual std::optional<model::KeyMapping> f18IntermediateMapping() const = 0;
    virtual bool isCapsLockHIDRemapped() const = 0;
};

} // namespace velmora::core
