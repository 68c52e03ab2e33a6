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
    };
    for (const auto& arguments : bad) {
        std::string command;
        for (const auto& argument : arguments) {
            command += " '" + argument + "'";
        }
        const auto result = runner.run(
            "/bin/sh",
            {"-c", std::string(VELMORA_TEST_SIM) + command + " 2>&1 >/dev/null; echo \"rc=$?\""},
            hangGuard);
        EXPECT_NE(result.output.find("velmora-sim: "), std::string::npos) << command;
        EXPECT_NE(result.output.find("rc=2"), std::string::npos) << command << result.output;
        EXPECT_EQ(run(arguments).output.find("Event tap"), std::string::npos) << command;
    }
}

} // namespace
} // namespace velmora::test
