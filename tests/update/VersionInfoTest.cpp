#include "update/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velmora::core {
namespace {

TEST(UpdateVersionInfo, DecodesTheFourMembersAndIgnoresOthers) {
    const auto info = decodeVersionInfo(R"({"version": "1.3.0", "build": 42,
        "downloadURL": "https://example.com/download", "releaseNotes": "Fixes.\nMore fixes.",
        "minimumSystem": "13.0", "build2": "x"})");
    ASSERT_TRUE(info);
    EXPECT_EQ(*info,
              (VersionInfo{"1.3.0", 42, "https://example.com/download", "Fixes.\nMore fixes."}));
}

TEST(UpdateVersionInfo, TakesBuildsAcrossThe64BitRange) {
    const auto low = decodeVersionInfo(
        R"({"version":"1","build":-9223372036854775808,"downloadURL":"","releaseNotes":""})");
    const auto high = decodeVersionInfo(
        R"({"version":"1","build":9223372036854775807,"downloadURL":"","releaseNotes":""})");
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->build, INT64_MIN);
    EXPECT_EQ(high->build, INT64_MAX);
}

TEST(UpdateVersionInfo, RejectsEverythingElse) {
    const std::string cases[] = {
        "",
        "not json",
        R"({"version":"1.3","build":42,"downloadURL":"u","releaseNotes":"n")", // cut off
        R"([{"version":"1.3","build":42,"downloadURL":"u","releaseNotes":"n"}])",
        R"("1.3")",
        "null",
        R"({"version":"1.3","build":"42","downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":42.0,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":4e1,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":9223372036854775808,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":true,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":1.3,"build":42,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":42,"downloadURL":null,"releaseNotes":"n"})",
        R"({"version":"1.3","build":42,"downloadURL":"u","releaseNotes":["n"]})",
        R"({"build":42,"downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","downloadURL":"u","releaseNotes":"n"})",
        R"({"version":"1.3","build":42,"releaseNotes":"n"})",
        R"({"version":"1.3","build":42,"downloadURL":"u"})",
        R"({"Version":"1.3","build":42,"downloadURL":"u","releaseNotes":"n"})", // keys are exact
        "{\"version\":\"1.3\xff\",\"build\":42,\"downloadURL\":\"u\",\"releaseNotes\":\"n\"}",
        R"({"version":"1.3","build":42,"downloadURL":"u","releaseNotes":"n"} trailing)",
    };
    for (const std::string& json : cases) {
        EXPECT_FALSE(decodeVersionInfo(json)) << json;
    }
}

} // namespace
} // namespace velmora::core
