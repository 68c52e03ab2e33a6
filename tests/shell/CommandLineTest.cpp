// The program's command line: what each argument list asks for, before any window exists.
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::ui {
namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<std::string_view> arguments) {
    return parseCommandLine(arguments);
}

TEST(CommandLineTest, EachArgumentListAsksForOneThing) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        bool simulated;
    };
    const Case cases[] = {
        {{}, Action::run, false},
        {{"--simulated"}, Action::run, true},
        {{"--help"}, Action::help, false},
        {{"-h"}, Action::help, false},
        {{"--version"}, Action::version, false},
        {{"-v"}, Action::version, false},
        // Help wins over everything, even a mistake after it; version over running.
        {{"--simulated", "--version"}, Action::version, true},
        {{"--version", "--help"}, Action::help, false},
        {{"--help", "--frobnicate"}, Action::help, false},
        // Qt's own options pass, their values with them, in either spelling.
        {{"-platform", "offscreen", "--simulated"}, Action::run, true},
        {{"--style", "fusion"}, Action::run, false},
        {{"-style=fusion", "-reverse"}, Action::run, false},
        {{"-session", "1234abcd_5678"}, Action::run, false},
        // The value of a Qt option is never read as one of ours.
        {{"-display", "--help"}, Action::run, false},
        {{"-psn_0_12345"}, Action::run, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, c.action) << commandLine.error;
        EXPECT_EQ(commandLine.simulatedSession, c.simulated);
    }
}

TEST(CommandLineTest, MistakesAreNamed) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--simulated", "-x"}, "unknown option '-x'"},
        {{"--Simulated"}, "unknown option '--Simulated'"},
        {{"settings.ini"}, "unexpected argument 'settings.ini'"},
        {{"-platform"}, "-platform needs a value"},
        {{"--simulated", "--style"}, "--style needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, Action::usageError);
        EXPECT_EQ(commandLine.error, c.error);
    }
}

TEST(CommandLineTest, TheUsageNamesEveryOptionAndTheVersionTheBuild) {
    for (const char* option : {"--simulated", "--help, -h", "--version, -v"}) {
        EXPECT_NE(usageText().find(option), std::string_view::npos) << option;
    }
    EXPECT_TRUE(usageText().starts_with("usage: velmora "));
    EXPECT_EQ(versionText("1.4", "27"), "velmora 1.4 (build 27)");
}

} // namespace
} // namespace velmora::ui
