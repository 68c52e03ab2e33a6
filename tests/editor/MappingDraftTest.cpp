#include "editor/MappingDraft.h"

#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::KeyMapping;
using model::Modifiers;
using model::RecordedKey;
using model::SourceKey;
using model::SystemKeyID;
using model::TargetAction;
using test::mapping;

TEST(MappingDraftTest, TargetTypesHaveTheirRawValuesInSegmentOrder) {
    ASSERT_EQ(allTargetTypes().size(), 2u);
    EXPECT_EQ(allTargetTypes()[0], TargetType::block);
    EXPECT_EQ(allTargetTypes()[1], TargetType::remap);
    EXPECT_EQ(rawValue(TargetType::block), "Block");
    EXPECT_EQ(targetTypeFromRaw("Remap"), TargetType::remap);
    EXPECT_EQ(targetTypeFromRaw("remap"), std::nullopt);
    EXPECT_EQ(targetTypeFromRaw(""), std::nullopt);
}

TEST(MappingDraftTest, ValidOnceASourceAndATargetOrBlockAreChosen) {
    MappingDraft draft;
    EXPECT_EQ(draft.targetType, TargetType::remap);
    EXPECT_FALSE(draft.isValid());
    draft.targetKey = test::recordedKey(KeyCode::b);
    EXPECT_FALSE(draft.isValid()); // no source yet
    draft.targetKey.reset();
    draft.sourceKey = test::recordedKey(KeyCode::a);
    EXPECT_FALSE(draft.isValid()); // remap without a target
    draft.targetType = TargetType::block;
    EXPECT_TRUE(draft.isValid());
    draft.targetType = TargetType::remap;
    draft.targetKey = RecordedKey{SourceKey::system(SystemKeyID::mute), {}};
    EXPECT_TRUE(draft.isValid()); // the kind of target is not examined
}

TEST(MappingDraftTest, AnExistingMappingFillsTheForm) {
    const Modifiers ctrlOpt{.option = true, .control = true};
    const KeyMapping toKey = mapping("a -> k");
    const KeyMapping toCombination = mapping("a -> ctrl+opt+k off");
    const KeyMapping blocked = mapping("sys.mute -> block");

    const MappingDraft keyDraft(toKey);
    EXPECT_EQ(keyDraft.sourceKey, test::recordedKey(KeyCode::a));
    EXPECT_EQ(keyDraft.targetType, TargetType::remap);
    EXPECT_EQ(keyDraft.targetKey, test::recordedKey(KeyCode::k));

    const MappingDraft combinationDraft(toCombination);
    EXPECT_EQ(combinationDraft.targetType, TargetType::remap);
    EXPECT_EQ(combinationDraft.targetKey, test::recordedKey(KeyCode::k, ctrlOpt));
    EXPECT_EQ(combinationDraft.targetKey->displayString(), "⌃⌥K");

    const MappingDraft blockDraft(blocked);
    EXPECT_EQ(blockDraft.sourceKey, (RecordedKey{SourceKey::system(SystemKeyID::mute), {}}));
    EXPECT_EQ(blockDraft.targetType, TargetType::block);
    EXPECT_EQ(blockDraft.targetKey, std::nullopt);
}

TEST(MappingDraftTest, TheActionFollowsTheRecordedModifiers) {
    MappingDraft draft;
    draft.sourceKey = test::recordedKey(KeyCode::capsLock);
    draft.targetKey = test::recordedKey(KeyCode::escape, {.option = true, .shift = true});
    EXPECT_EQ(draft.targetAction(),
              TargetAction::combination(KeyCode::escape, {.option = true, .shift = true}));
    draft.targetKey = test::recordedKey(KeyCode::f13);
    EXPECT_EQ(draft.targetAction(), TargetAction::key(KeyCode::f13)); // never an empty combination
    draft.targetKey = RecordedKey{SourceKey::system(SystemKeyID::volumeUp), {}};
    EXPECT_EQ(draft.targetAction(), std::nullopt);
    draft.targetType = TargetType::block;
    EXPECT_EQ(draft.targetAction(), TargetAction::block()); // the kept target plays no part
}

class MappingDraftSaveTest : public ::testing::Test {
protected:
    MappingDraftSaveTest()
        : harness({.mappings = test::mappings({"a -> b", "c -> d off", "e -> f"})}) {}

    const std::vector<KeyMapping>& list() const { return harness.store->mappings(); }

    test::EngineHarness harness;
};

TEST_F(MappingDraftSaveTest, ANewMappingIsAppendedEnabledUnderAFreshId) {
    const std::vector<KeyMapping> before = list();
    MappingDraft draft;
    draft.sourceKey =
        test::recordedKey(KeyCode::capsLock, {.command = true}); // modifiers of a source drop
    draft.targetKey = test::recordedKey(KeyCode::escape, {.option = true, .shift = true});
    draft.save(*harness.store);

    ASSERT_EQ(list().size(), 4u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), list().begin()));
    const KeyMapping& added = list().back();
    EXPECT_EQ(added.sourceKey, SourceKey::regular(KeyCode::capsLock));
    EXPECT_EQ(added.targetAction,
              TargetAction::combination(KeyCode::escape, {.option = true, .shift = true}));
    EXPECT_TRUE(added.isEnabled);
    for (const KeyMapping& other : before) {
        EXPECT_NE(added.id, other.id);
    }
}

TEST_F(MappingDraftSaveTest, EditingKeepsIdFlagAndPlace) {
    const std::vector<KeyMapping> before = list();
    const KeyMapping original = before[1];
    MappingDraft draft(original);
    draft.sourceKey = test::recordedKey(KeyCode::x);
    draft.targetKey = test::recordedKey(KeyCode::y, {.command = true});
    draft.save(*harness.store);

    ASSERT_EQ(list().size(), 3u);
    const KeyMapping& edited = list()[1];
    EXPECT_EQ(edited.id, original.id);
    EXPECT_FALSE(edited.isEnabled);
    EXPECT_EQ(edited.sourceKey, SourceKey::regular(KeyCode::x));
    EXPECT_EQ(edited.targetAction, TargetAction::combination(KeyCode::y, {.command = true}));
    EXPECT_EQ(list()[0], before[0]);
    EXPECT_EQ(list()[2], before[2]);
}

TEST_F(MappingDraftSaveTest, FormsThatMakeNoMappingLeaveTheListAlone) {
    const std::vector<KeyMapping> before = list();
    MappingDraft noSource;
    noSource.targetKey = test::recordedKey(KeyCode::b);
    noSource.save(*harness.store);

    MappingDraft systemTarget;
    systemTarget.sourceKey = test::recordedKey(KeyCode::a);
    systemTarget.targetKey = RecordedKey{SourceKey::system(SystemKeyID::mute), {}};
    systemTarget.save(*harness.store);

    MappingDraft editedToSystem(list()[0]);
    editedToSystem.targetKey = RecordedKey{SourceKey::system(SystemKeyID::mute), {}};
    editedToSystem.save(*harness.store);

    EXPECT_EQ(list(), before);
}

TEST_F(MappingDraftSaveTest, BlockSavesBlockEvenWithATargetRecorded) {
    MappingDraft draft;
    draft.sourceKey = RecordedKey{SourceKey::system(SystemKeyID::volumeUp), {}};
    draft.targetKey = test::recordedKey(KeyCode::k, {.shift = true});
    draft.targetType = TargetType::block;
    draft.save(*harness.store);
    ASSERT_EQ(list().size(), 4u);
    EXPECT_EQ(list().back().sourceKey, SourceKey::system(SystemKeyID::volumeUp));
    EXPECT_EQ(list().back().targetAction, TargetAction::block());
}

} // namespace
} // namespace velmora::core
