// velmora-sim's command line: its options and how it refuses bad input.
#include "TempDir.h"
#include "platform/posix/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace velmora::test {
namespace {

// The time limit of the runs here: only a program that hangs reaches it.
constexpr std::chrono::seconds hangGuard(60);

class SimulatorCommandTest : public ::testing::Test {
protected:
    platform::ProcessOutput run(std::vector<std::string> arguments) {
        return runner.run(VELMORA_TEST_SIM, arguments, hangGuard);
    }
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // The simulator through a shell that appends its exit status as "rc=N"; `streams` picks
    // what the shell keeps of its output.
    platform::ProcessOutput runWithStatus(const std::vector<std::string>& arguments,
                                          const std::string& streams) {
        std::string command = VELMORA_TEST_SIM;
        for (const auto& argument : arguments) {
            command += " '" + argument + "'";
        }
        return runner.run("/bin/sh", {"-c", command + " " + streams + "; echo \"rc=$?\""},
                          hangGuard);
    }

    TempDir dir;
    ScopedEnv state{"VELMORA_HID_STATE", (dir / "hid-state.json").string()};
    platform::PosixProcessRunner runner;
};

TEST_F(SimulatorCommandTest, RunsTheMappingsOfTheFile) {
    const std::string mappings =
        file("m.json", R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":)"
                       R"({"_0":0}},"targetAction":{"key":{"_0":11}},"isEnabled":true}])");
    EXPECT_EQ(run({"--mappings", mappings, "t:a"}).output,
              "Event tap started successfully\n"
              "app: keyDown b 0x0\n"
              "app: keyUp b 0x0\n"
              "HIDUtil: Cleared HID remapping, Caps Lock restored\n"
              "Event tap stopped\n");
}

TEST_F(SimulatorCommandTest, SeededStateAndAnotherTool) {
    const auto result = run({"--caps-remapped", "--caps-direct", "--hidutil", "/nonexistent/tool"});
    EXPECT_NE(result.output.find("HIDUtil: Failed to run hidutil: "), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("HIDUtil: Failed to clear remapping: error: "), std::string::npos);
}

TEST_F(SimulatorCommandTest, BadInputIsNamedAndNothingRuns) {
    const std::vector<std::string> bad[] = {
        {"x:a"},
        {"t:nokey"},
        {"t:#300"},
        {"t:sys.nokey"},
        {"--mappings", "/nonexistent.json"},
        {"--mappings"},
        {"--frobnicate"},
        {"t:a", "d:"},
        // On the machine's keyboards no key is ever printed: no script, no debugger.
        {"--devices", "t:a"},
        {"--devices", "--debugger"},
        {"--debugger-raw", "--devices"},
    };
    for (const auto& arguments : bad) {
        const std::string command = ::testing::PrintToString(arguments);
        const auto result = runWithStatus(arguments, "2>&1 >/dev/null");
        EXPECT_NE(result.output.find("velmora-sim: "), std::string::npos) << command;
        EXPECT_NE(result.output.find("rc=2"), std::string::npos) << command << result.output;
        EXPECT_EQ(run(arguments).output.find("Event tap"), std::string::npos) << command;
    }
}

// --help prints the usage on standard output, naming every option, and exits 0 without running
// the engine, also after other arguments.
TEST_F(SimulatorCommandTest, HelpPrintsTheUsageAndRunsNothing) {
    const std::vector<std::string> asks[] = {
        {"--help"},
        {"-h"},
        {"--caps-remapped", "t:a", "--help"},
    };
    const std::string options[] = {"--mappings FILE", "--caps-remapped", "--caps-direct",
                                   "--hidutil PATH",  "--debugger",      "--debugger-raw",
                                   "--devices",       "--help",          "--version"};
    for (const auto& arguments : asks) {
        const std::string command = ::testing::PrintToString(arguments);
        const std::string output = runWithStatus(arguments, "2>/dev/null").output;
        EXPECT_TRUE(output.starts_with("usage: velmora-sim ")) << command << output;
        EXPECT_TRUE(output.ends_with("\nrc=0\n")) << command << output;
        EXPECT_EQ(output.find("Event tap"), std::string::npos) << command;
        for (const auto& option : options) {
            EXPECT_NE(output.find(option), std::string::npos) << command << " lacks " << option;
        }
    }
}

} // namespace
} // namespace velmora::test
