#pragma once

#include "interception/SyntheticOutput.h"
#include "model/MappingLookup.h"
#include "platform/KeyEventRecord.h"

#include <optional>

namespace velmora::core {

struct ModifierTransition {
    model::KeyCode key;
    bool isDown;
};

// The key of a flags-changed event and whether it went down, read from the side's own bit where
// the event carries side bits, else from the modifier's shared bit; none when the event does not
// come from a modifier key of the vocabulary.
std::optional<ModifierTransition> decodeModifierEvent(const platform::KeyEventRecord& event);

// Decides, for one event of the interception tap, whether it passes or is swallowed and
// replaced by a mapping's action. Keeps no state between events.
class EventTranslator {
public:
    EventTranslator(const model::MappingLookup& lookup, const SyntheticOutput& output)
        : m_lookup(lookup)
        , m_output(output) {}

    // Everything after the disabled-notice check: the marker skip and the dispatch by type.
    platform::TapResult translate(const platform::KeyEventRecord& event) const;

    platform::TapResult handleSystemDefined(const platform::KeyEventRecord& event) const;
    platform::TapResult handleKeyEvent(const platform::KeyEventRecord& event, bool isDown) const;
    platform::TapResult handleFlagsChanged(const platform::KeyEventRecord& event) const;

private:
    platform::TapResult apply(const model::KeyMapping& mapping, bool isDown, bool tapMode) const;

    const model::MappingLookup& m_lookup;
    const SyntheticOutput& m_output;
};

} // namespace velmora::core
