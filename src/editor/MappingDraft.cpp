/*
 * Carries a mapping between its stored form and the add/edit form. The constructor unpacks an
 * existing mapping into the form's fields. On the way back, targetAction() builds the action,
 * mapping() joins it to the source key, and save() hands the result to the store, each step
 * yielding nothing when the one before it did.
 */
#include "editor/MappingDraft.h"

#include "model/Overloaded.h"
#include "store/MappingStore.h"

#include <array>
#include <utility>
#include <variant>

namespace velmora::core {

using model::KeyMapping;
using model::RecordedKey;
using model::TargetAction;

namespace {

constexpr std::array<TargetType, 2> targetTypes = {TargetType::block, TargetType::remap};

} // namespace

std::span<const TargetType> allTargetTypes() {
    // The span points at a namespace-scope array, so it stays valid for the whole run.
    return targetTypes;
}

std::string_view rawValue(TargetType type) {
    return type == TargetType::block ? "Block" : "Remap";
}

std::optional<TargetType> targetTypeFromRaw(std::string_view raw) {
    for (const TargetType type : targetTypes) {
        // Compares with what rawValue() returns, so the two directions agree; case counts, and
        // "remap" finds nothing.
        if (rawValue(type) == raw) {
            return type;
        }
    }
    return std::nullopt;
}

MappingDraft::MappingDraft(std::optional<KeyMapping> existing)
    : existingMapping(std::move(existing)) {
    if (!existingMapping) {
        return;
    }
    sourceKey = RecordedKey{existingMapping->sourceKey, {}};
    // A block leaves targetKey empty; the key cases leave targetType at its default, remap.
    std::visit(
        model::Overloaded{
            [this](const TargetAction::Block&) { targetType = TargetType::block; },
            [this](const TargetAction::Key& action) {
                targetKey = RecordedKey{model::SourceKey::regular(action.key), {}};
            },
            [this](const TargetAction::Combination& action) {
                targetKey = RecordedKey{model::SourceKey::regular(action.key), action.modifiers};
            },
        },
        existingMapping->targetAction.value());
}

bool MappingDraft::isValid() const {
    if (!sourceKey) {
        return false;
    }
    return targetType == TargetType::block || targetKey.has_value();
}

std::optional<TargetAction> MappingDraft::targetAction() const {
    if (targetType == TargetType::block) {
        return TargetAction::block();
    }
    if (!targetKey) {
        return std::nullopt;
    }
    const std::optional<model::KeyCode> key = targetKey->sourceKey.regularKey();
    if (!key) {
        return std::nullopt;
    }
    // A key without modifiers becomes a plain key action, which the constructor reads back with
    // empty modifiers.
    if (targetKey->modifiers.any()) {
        return TargetAction::combination(*key, targetKey->modifiers);
    }
    return TargetAction::key(*key);
}

std::optional<KeyMapping> MappingDraft::mapping(const model::Uuid& freshId) const {
    if (!sourceKey) {
        return std::nullopt;
    }
    const std::optional<TargetAction> action = targetAction();
    if (!action) {
        return std::nullopt;
    }
    // Editing starts from a copy, which keeps the id and the enabled flag; the assignments below
    // then replace the source and action.
    KeyMapping result =
        existingMapping.value_or(KeyMapping{freshId, sourceKey->sourceKey, *action, true});
    result.sourceKey = sourceKey->sourceKey;
    result.targetAction = *action;
    return result;
}

void MappingDraft::save(MappingStore& store) const {
    // The random id matters only for a new mapping.
    const std::optional<KeyMapping> made = mapping(model::Uuid::random());
    if (!made) {
        return;
    }
    if (existingMapping) {
        store.updateMapping(*made);
    } else {
        store.addMapping(*made);
    }
}

} // namespace velmora::core
