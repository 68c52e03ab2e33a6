#pragma once

#include "model/KeyMapping.h"
#include "model/RecordedKey.h"

#include <optional>
#include <span>
#include <string_view>

namespace velmora::core {

class MappingStore;

// The kind of target the add/edit sheet offers, in the order its segments show them.
enum class TargetType { block, remap };

std::span<const TargetType> allTargetTypes();
std::string_view rawValue(TargetType type); // "Block", "Remap"
std::optional<TargetType> targetTypeFromRaw(std::string_view raw);

// The add/edit sheet's form: the keys recorded so far and the mapping they make. A fresh form
// per presentation; editing starts from the existing mapping.
struct MappingDraft {
    MappingDraft() = default;
    explicit MappingDraft(std::optional<model::KeyMapping> existing);

    // Recording a source and a target (or choosing block) is all the form needs.
    bool isValid() const;
    // The action the form describes; none when it makes no mapping, which includes a system key
    // recorded as target (targets are regular keys only).
    std::optional<model::TargetAction> targetAction() const;
    // The mapping saving hands to the store: the existing one with the new source and action
    // (same id, flag and place), or a new enabled one under `freshId`.
    std::optional<model::KeyMapping> mapping(const model::Uuid& freshId) const;
    // Adds or updates the mapping; does nothing when the form makes none.
    void save(MappingStore& store) const;

    std::optional<model::KeyMapping> existingMapping;
    std::optional<model::RecordedKey> sourceKey; // its modifiers are never used
    TargetType targetType = TargetType::remap;
    std::optional<model::RecordedKey> targetKey; // used only with `remap`
};

} // namespace velmora::core
