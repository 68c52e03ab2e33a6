#include "model/KeyMapping.h"
#include "model/RecordedKey.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace velmora::model {
namespace {

TEST(ModifiersTest, SymbolsFollowTheFixedOrderWhateverWasChosen) {
    EXPECT_EQ((Modifiers{.command = true, .control = true}).symbols(), "⌃⌘");
    EXPECT_EQ((Modifiers{.command = true, .shift = true}).symbols(), "⇧⌘");
    EXPECT_EQ((Modifiers{true, true, true, true}).symbols(), "⌃⌥⇧⌘");
    EXPECT_EQ(Modifiers{}.symbols(), "");
}

TEST(ModifiersTest, FlagsAreExactlyTheSetMasks) {
    EXPECT_EQ((Modifiers{.command = true, .shift = true}).flags(), 0x120000u);
    EXPECT_EQ((Modifiers{.command = true, .option = true, .control = true}).flags(), 0x1C0000u);
    EXPECT_EQ((Modifiers{true, true, true, true}).flags(), 0x1E0000u);
    EXPECT_EQ(Modifiers{}.flags(), 0u);
}

TEST(SourceKeyTest, RegularAndSystemKeysNeverCompareEqual) {
    EXPECT_NE(SourceKey::regular(KeyCode::missionControl),
              SourceKey::system(SystemKeyID::missionControl));
    EXPECT_NE(SourceKey::regular(KeyCode::launchpad), SourceKey::system(SystemKeyID::launchpad));
    EXPECT_EQ(SourceKey::regular(KeyCode::a), SourceKey::regular(KeyCode::a));
    EXPECT_EQ(SourceKey::system(SystemKeyID::mute).symbol(), "🔇");
}

TEST(KeyMappingTest, EqualityAndHashCoverEveryField) {
    const KeyMapping base{Uuid::random(), SourceKey::regular(KeyCode::a),
                          TargetAction::key(KeyCode::b), true};
    KeyMapping otherTarget = base;
    otherTarget.targetAction = TargetAction::combination(KeyCode::b, Modifiers{});
    KeyMapping disabled = base;
    disabled.isEnabled = false;

    EXPECT_NE(base, otherTarget); // same id, different contents: different values
    EXPECT_NE(base, disabled);
    const std::unordered_set<KeyMapping> set{base, otherTarget, disabled, base};
    EXPECT_EQ(set.size(), 3u);
}

TEST(RecordedKeyTest, DisplayStringIsModifierGlyphsThenSymbol) {
    EXPECT_EQ((RecordedKey{SourceKey::regular(KeyCode::k), {.option = true, .control = true}})
                  .displayString(),
              "⌃⌥K");
    EXPECT_EQ((RecordedKey{SourceKey::system(SystemKeyID::mute), {}}).displayString(), "🔇");
    EXPECT_EQ((RecordedKey{SourceKey::regular(KeyCode::capsLock), {}}).displayString(), "⇪");
    EXPECT_EQ((RecordedKey{SourceKey::regular(KeyCode::f5), {}}).displayString(), "F5");
}

TEST(UuidTest, RandomIdsAreUpperCaseVersionFourAndParseBack) {
    const Uuid id = Uuid::random();
    const std::string text = id.toString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(Uuid::fromString(text), id);
    EXPECT_NE(Uuid::random(), id);
}

TEST(UuidTest, ParsingRejectsAnythingButTheCanonicalForm) {
    EXPECT_TRUE(Uuid::fromString("6f9619ff-8b86-d011-b42d-00cf4fc964ff")); // lower case reads
    for (const char* bad :
         {"", "6F9619FF8B86D011B42D00CF4FC964FF", "6F9619FF-8B86-D011-B42D-00CF4FC964F",
          "6F9619FF-8B86-D011-B42D_00CF4FC964FF", "6F9619FF-8B86-D011-B42D-00CF4FC964FG"}) {
        EXPECT_FALSE(Uuid::fromString(bad)) << bad;
    }
}

} // namespace
} // namespace velmora::model
