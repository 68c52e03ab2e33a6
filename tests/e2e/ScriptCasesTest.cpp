// Runs every script case in tests/e2e/cases (their form: tests/support/ScriptCase.h) through the
// headless simulator, in process, with the real hidutil stand-in.
#include "RecordingConsole.h"
#include "ScriptCase.h"
#include "Simulator.h"
#include "TempDir.h"
#include "model/MappingJson.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {
namespace {

std::vector<ScriptCase> allCases() {
    std::vector<ScriptCase> cases;
    for (const auto& file : scriptCaseFiles(VELMORA_TEST_CASES)) {
        std::string error;
        if (const auto parsed = readScriptCase(file, error)) {
            cases.push_back(*parsed);
        } else {
            ADD_FAILURE() << error;
        }
    }
    return cases;
}

class ScriptCasesTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCasesTest, PrintsExactlyTheExpectedLines) {
    const ScriptCase& c = GetParam();
    TempDir dir;
    ScopedEnv state("VELMORA_HID_STATE", (dir / "hid-state.json").string());
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const auto& [name, value] : c.environment) {
        environment.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    simtool::SimulatorOptions options;
    options.mappingsDocument = model::encodeMappings(c.mappings);
    options.capsRemapped = c.hasOption("caps-remapped");
    options.capsDirect = c.hasOption("caps-direct");
    options.hidutilPath = VELMORA_TEST_HIDUTIL;
    options.hidStateFile = dir / "hid-state.json";
    std::vector<simtool::ScriptStep> script;
    for (const std::string& token : c.script) {
        const auto step = simtool::parseScriptToken(token);
        ASSERT_TRUE(step) << "bad token " << token;
        script.push_back(*step);
    }
    RecordingConsole console;
    simtool::runSimulation(options, script, console);
    EXPECT_EQ(console.lines(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCasesTest, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace velmora::test
