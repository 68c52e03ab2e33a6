#include "platform/posix/PosixProcessRunner.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(PosixProcessRunnerTest, CollectsStandardOutputAndErrorInOneStream) {
    PosixProcessRunner runner;
    const auto result = runner.run("/bin/sh", {"-c", "echo out; echo err >&2; echo again"});
    ASSERT_TRUE(result.launched);
    EXPECT_EQ(result.output, "out\nerr\nagain\n");
}

TEST(PosixProcessRunnerTest, ArgumentsReachTheProgramUninterpreted) {
    PosixProcessRunner runner;
    const auto result = runner.run("/bin/echo", {"$(id)", "a b", ";", "`x`"});
    ASSERT_TRUE(result.launched);
    EXPECT_EQ(result.output, "$(id) a b ; `x`\n");
}

TEST(PosixProcessRunnerTest, AMissingProgramIsALaunchFailureWithItsReason) {
    PosixProcessRunner runner;
    const auto result = runner.run("/nonexistent/hidutil", {"property"});
    EXPECT_FALSE(result.launched);
    EXPECT_NE(result.launchError.find("/nonexistent/hidutil"), std::string::npos);
    EXPECT_NE(result.launchError.find("No such file or directory"), std::string::npos);
}

TEST(PosixProcessRunnerTest, LargeOutputDoesNotBlockTheChild) {
    PosixProcessRunner runner;
    const auto result = runner.run("/bin/sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' x"});
    ASSERT_TRUE(result.launched);
    EXPECT_EQ(result.output.size(), 1000000u);
}

} // namespace
} // namespace velmora::platform
