#include "model/CodeIndex.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmora::model {
namespace {

constexpr auto smallIndex = [] {
    CodeIndex<int, 8> index;
    index.add(3, 30);
    index.add(3, 31); // a later row with the same code
    index.add(2, 0);  // a value that is also what an empty slot holds
    index.add(8, 80);
    index.add(none, 99);
    return index;
}();

TEST(CodeIndexTest, TheFirstRowForACodeStays) {
    EXPECT_EQ(smallIndex.find(3), 30);
    EXPECT_EQ(smallIndex.find(2), 0);
}

TEST(CodeIndexTest, CodesOutsideTheIndexAreNeitherStoredNorFound) {
    const long long absent[] = {-1, 0, 1, 7, 8, LLONG_MAX, LLONG_MIN};
    for (const long long code : absent) {
        EXPECT_EQ(smallIndex.find(code), std::nullopt) << code;
    }
}

TEST(CodeIndexTest, SizeIsOnePastTheLargestCodeOfTheColumn) {
    struct Row {
        int code;
    };
    const auto codeOf = [](const Row& row) { return row.code; };
    EXPECT_EQ(indexSizeOf(std::array<Row, 3>{{{4}, {none}, {9}}}, codeOf), 10u);
    EXPECT_EQ(indexSizeOf(std::array<Row, 1>{{{0}}}, codeOf), 1u);
    EXPECT_EQ(indexSizeOf(std::array<Row, 2>{{{none}, {none}}}, codeOf), 0u);
}

} // namespace
} // namespace velmora::model
