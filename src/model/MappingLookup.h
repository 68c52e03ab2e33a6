#pragma once

#include "model/KeyMapping.h"

#include <optional>

namespace velmora::model {

// What the event translation asks of the mapping list for each event. It sits below the store
// that answers it and the interception that asks, so neither includes the other.
class MappingLookup {
public:
    virtual ~MappingLookup() = default;

    // The first enabled mapping of the key, in list order.
    virtual std::optional<KeyMapping> mappingForKey(KeyCode key) const = 0;
    virtual std::optional<KeyMapping> mappingForSystemKey(SystemKeyID key) const = 0;
    // The Caps Lock mapping while the HID layer turns Caps Lock into F18.
    virtual std::optional<KeyMapping> f18IntermediateMapping() const = 0;
    virtual bool isCapsLockHIDRemapped() const = 0;
};

} // namespace velmora::model
