#include "model/MappingJson.h"

#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::model {
namespace {

TEST(MappingJsonTest, Placeholder) {
    EXPECT_TRUE(decodeMappings("[]"));
}

} // namespace
} // namespace velmora::model
