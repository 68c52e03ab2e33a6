#include "interception/EventTranslator.h"

namespace velmora::core {

using model::KeyCode;
using platform::KeyEventRecord;
using platform::TapResult;
namespace eventType = platform::eventType;

std::optional<ModifierTransition> decodeModifierEvent(const KeyEventRecord& event) {
    const auto key = model::keyCodeFromRaw(event.keyCode);
    if (!key) {
        return std::nullopt;
    }
    const auto mask = model::modifierFlag(*key);
    if (!mask) {
        return std::nullopt;
    }
    // The shared bit stays set while the other key of the pair is held, so a release would read
    // as a press: the side's own bit decides wherever the event carries side bits.
    const auto side = model::sideFlag(*key);
    if (side && (event.flags & model::flag::allSides) != 0) {
        return ModifierTransition{*key, (event.flags & *side) != 0};
    }
    return ModifierTransition{*key, (event.flags & *mask) != 0};
}

TapResult EventTranslator::translate(const KeyEventRecord& event) const {
    if (event.userData == platform::syntheticEventMarker) {
        return TapResult::pass; // our own posted events are never translated twice
    }
    switch (event.type) {
    case eventType::systemDefined:
        return handleSystemDefined(event);
    case eventType::keyDown:
        return handleKeyEvent(event, true);
    case eventType::keyUp:
        return handleKeyEvent(event, false);
    case eventType::flagsChanged:
        return handleFlagsChanged(event);
    default:
        return TapResult::pass;
    }
}

TapResult EventTranslator::handleSystemDefined(const KeyEventRecord& event) const {
    const auto change = platform::decodeSystemKey(event);
    if (!change) {
        return TapResult::pass;
    }
    const auto key = model::systemKeyFromRaw(change->keyType);
    if (!key) {
        return TapResult::pass;
    }
    const auto mapping = m_lookup.mappingForSystemKey(*key);
    if (!mapping) {
        return TapResult::pass;
    }
    // The repeat bit is not examined: a held media key's repeat acts like a fresh press.
    return apply(*mapping, change->isDown, false);
}

TapResult EventTranslator::handleKeyEvent(const KeyEventRecord& event, bool isDown) const {
    const auto key = model::keyCodeFromRaw(event.keyCode);
    if (!key) {
        return TapResult::pass;
    }
    if (*key == KeyCode::f18) {
        // Under the F18 intermediate, F18 is Caps Lock in disguise.
        if (const auto capsLock = m_lookup.f18IntermediateMapping()) {
            return apply(*capsLock, isDown, false);
        }
    }
    const auto mapping = m_lookup.mappingForKey(*key);
    if (!mapping) {
        return TapResult::pass;
    }
    return apply(*mapping, isDown, false);
}

TapResult EventTranslator::handleFlagsChanged(const KeyEventRecord& event) const {
    const auto transition = decodeModifierEvent(event);
    if (!transition) {
        return TapResult::pass;
    }
    const bool isCapsLock = transition->key == KeyCode::capsLock;
    if (isCapsLock && m_lookup.isCapsLockHIDRemapped()) {
        return TapResult::pass; // the HID layer already carries out the Caps Lock mapping
    }
    const auto mapping = m_lookup.mappingForKey(transition->key);
    if (!mapping) {
        return TapResult::pass;
    }
    // Caps Lock reports only its lock state, so each of its events becomes a full press.
    return apply(*mapping, transition->isDown, isCapsLock);
}

TapResult EventTranslator::apply(const model::KeyMapping& mapping, bool isDown,
                                 bool tapMode) const {
    m_output.performTargetAction(mapping, isDown, tapMode);
    return TapResult::swallow;
}

} // namespace velmora::core
