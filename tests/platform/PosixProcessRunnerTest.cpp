#include "platform/posix/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace velmora::platform {
namespace {

using std::chrono::milliseconds;

// The time limit of the runs that finish: only a program that hangs reaches it.
constexpr std::chrono::seconds hangGuard(60);

// An orphan that died stays a zombie until whoever adopted it reaps it; where /proc tells the
// state (Linux, whose init in a container may never reap), a zombie counts as gone. Elsewhere
// (macOS) launchd reaps at once, and the signal's answer is enough.
bool isGoneNow(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    stat >> pidText >> name >> state;
    return state == "Z" || state == "X"; // only its exit is left
}

// Whether the process goes: one killed that is not our child dies a moment after the signal.
// The wait only ends a process that stays.
bool isGone(pid_t pid) {
    for (int look = 0; look < 1000 && !isGoneNow(pid); ++look) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    return isGoneNow(pid);
}

TEST(PosixProcessRunnerTest, CollectsStandardOutputAndErrorInOneStream) {
    PosixProcessRunner runner;
    const auto result =
        runner.run("/bin/sh", {"-c", "echo out; echo err >&2; echo again"}, hangGuard);
    ASSERT_TRUE(result.launched);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "out\nerr\nagain\n");
}

TEST(PosixProcessRunnerTest, ArgumentsReachTheProgramUninterpreted) {
    PosixProcessRunner runner;
    const auto result = runner.run("/bin/echo", {"$(id)", "a b", ";", "`x`"}, hangGuard);
    ASSERT_TRUE(result.launched);
    EXPECT_EQ(result.output, "$(id) a b ; `x`\n");
}

TEST(PosixProcessRunnerTest, AMissingProgramIsALaunchFailureWithItsReason) {
    PosixProcessRunner runner;
    const auto result = runner.run("/nonexistent/hidutil", {"property"}, hangGuard);
    EXPECT_FALSE(result.launched);
    EXPECT_NE(result.launchError.find("/nonexistent/hidutil"), std::string::npos);
    EXPECT_NE(result.launchError.find("No such file or directory"), std::string::npos);
}

TEST(PosixProcessRunnerTest, LargeOutputDoesNotBlockTheChild) {
    PosixProcessRunner runner(2'000'000);
    const auto result =
        runner.run("/bin/sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' x"}, hangGuard);
    ASSERT_TRUE(result.launched);
    EXPECT_FALSE(result.outputCut);
    EXPECT_EQ(result.output.size(), 1000000u);
}

// A tool that never stops printing ("yes") or prints one endless line: the run keeps the first
// part, ends there long before its time limit, and nothing of the tool is left running.
TEST(PosixProcessRunnerTest, OutputPastTheLimitIsCutAndTheProgramKilled) {
    const char* const scripts[] = {"echo $$; exec yes", "echo $$; exec tr '\\0' x </dev/zero"};
    PosixProcessRunner runner;
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const auto result = runner.run("/bin/sh", {"-c", script}, hangGuard);
        ASSERT_TRUE(result.launched);
        EXPECT_TRUE(result.outputCut);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.output.size(), PosixProcessRunner::defaultOutputLimit);
        EXPECT_TRUE(isGone(std::stoi(result.output))) << result.output.substr(0, 20);
    }
}

// A planted "hidutil" in the current folder is never what a relative name starts.
TEST(PosixProcessRunnerTest, ARelativeProgramPathIsNeverRun) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmora-runner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "tools");
    for (const char* name : {"hidutil", "tools/hidutil"}) {
        std::ofstream(folder / name) << "#!/bin/sh\necho planted\n";
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
    }
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    PosixProcessRunner runner;
    for (const char* name : {"hidutil", "./hidutil", "tools/hidutil"}) {
        SCOPED_TRACE(name);
        const auto result = runner.run(name, {}, hangGuard);
        EXPECT_FALSE(result.launched);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.launchError, "The file \"" + std::string(name) +
                                          "\" could not be started: not an absolute path");
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// A program that never finishes, whether it keeps its output open or not, and whatever it
// started: the run ends at the limit with what it printed, and nothing of it is left running.
TEST(PosixProcessRunnerTest, ARunThatDoesNotFinishIsKilledAtItsLimit) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"sleeps", "echo $$; exec sleep 1000"},
        {"closes its output and sleeps", "echo $$; exec sleep 1000 >/dev/null 2>&1"},
        {"leaves a child behind", "sleep 1000 & echo $!; exit 0"},
        {"ignores termination", "trap '' TERM INT HUP; echo $$; while :; do sleep 1; done"},
    };
    PosixProcessRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runner.run("/bin/sh", {"-c", c.script}, milliseconds(300));
        ASSERT_TRUE(result.launched);
        EXPECT_TRUE(result.timedOut);
        const pid_t started = std::stoi(result.output);
        EXPECT_TRUE(isGone(started)) << started;
    }
}

TEST(PosixProcessRunnerTest, TheProgramStartsWithDefaultSignalActions) {
    // Velmora ignores SIGPIPE; the tool it starts must not inherit that.
    // A shell that inherits an ignored signal cannot catch it again, so it survives sending
    // itself SIGPIPE only if it was started with the signal ignored.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    PosixProcessRunner runner;
    const auto result = runner.run("/bin/sh", {"-c", "kill -PIPE $$; echo survived"}, hangGuard);
    std::signal(SIGPIPE, previous);
    ASSERT_TRUE(result.launched);
    EXPECT_EQ(result.output, "");
}

} // namespace
} // namespace velmora::platform
