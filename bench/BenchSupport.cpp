#include "BenchSupport.h"

#include "model/MatchingRule.h"

namespace velmora::bench {

using model::KeyCode;
using model::KeyMapping;

std::vector<KeyMapping> mappingsOfLength(std::size_t count, bool mapZ) {
    std::vector<KeyMapping> list;
    const auto keys = model::allKeyCodes();
    for (std::size_t i = 0; list.size() + (mapZ ? 1 : 0) < count; ++i) {
        const KeyCode key = keys[i % keys.size()];
        if (key == KeyCode::z || key == KeyCode::capsLock || key == KeyCode::f18) {
            continue;
        }
        list.push_back({model::Uuid::random(), model::SourceKey::regular(key),
                        model::TargetAction::key(KeyCode::b), true});
    }
    if (mapZ) {
        list.push_back({model::Uuid::random(), model::SourceKey::regular(KeyCode::z),
                        model::TargetAction::combination(KeyCode::k, {.command = true}), true});
    }
    return list;
}

std::optional<KeyMapping> ListLookup::mappingForKey(KeyCode key) const {
    const KeyMapping* match = model::firstEnabledMatch(m_mappings, model::SourceKey::regular(key));
    return match ? std::optional(*match) : std::nullopt;
}

std::optional<KeyMapping> ListLookup::mappingForSystemKey(model::SystemKeyID key) const {
    const KeyMapping* match = model::firstEnabledMatch(m_mappings, model::SourceKey::system(key));
    return match ? std::optional(*match) : std::nullopt;
}

platform::KeyEventRecord keyDownOf(KeyCode key) {
    platform::KeyEventRecord event;
    event.type = platform::eventType::keyDown;
    event.keyCode = model::rawValue(key);
    event.flags = platform::nonCoalescedFlag;
    return event;
}

EngineFixture::EngineFixture(std::size_t count, bool mapZ)
    : engine({preferences, dispatch, runner, console, session, "hidutil", clock}) {
    engine.store().setMappings(mappingsOfLength(count, mapZ));
    dispatch.drainAll();
}

} // namespace velmora::bench
