#include "model/MatchingRule.h"

#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::model {
namespace {

using test::mapping;

TEST(MatchingRuleTest, FirstEnabledMappingOfTheSourceWins) {
    const std::vector<KeyMapping> list{mapping("a -> b off"), mapping("a -> c"), mapping("a -> d")};
    const KeyMapping* match = firstEnabledMatch(list, SourceKey::regular(KeyCode::a));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->id, list[1].id);
}

TEST(MatchingRuleTest, SourcesMustBeEqualIncludingTheirKind) {
    const std::vector<KeyMapping> list{mapping("missionControl -> a"), mapping("b -> c off")};
    EXPECT_EQ(firstEnabledMatch(list, SourceKey::system(SystemKeyID::missionControl)), nullptr);
    EXPECT_NE(firstEnabledMatch(list, SourceKey::regular(KeyCode::missionControl)), nullptr);
    EXPECT_EQ(firstEnabledMatch(list, SourceKey::regular(KeyCode::b)), nullptr);
}

} // namespace
} // namespace velmora::model
