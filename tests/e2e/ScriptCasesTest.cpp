// Runs every script case in tests/e2e/cases through the headless simulator, in process, with the
// real hidutil stand-in. A case is plain text:
//   # what the case shows
//   map: capsLock -> cmd+shift+k      (one line per mapping, in list order)
//   option: caps-remapped | caps-direct
//   env: VELMORA_HIDUTIL_FAIL=boom
//   script: d:a u:a t:sys.volumeUp
//   expect:
//   <every line the run prints, in order>
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "Simulator.h"
#include "TempDir.h"
#include "model/MappingJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace velmora::test {
namespace {

struct ScriptCase {
    std::string name;
    std::vector<model::KeyMapping> mappings;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> script;
    std::vector<std::string> expected;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> list;
    for (std::string word; stream >> word;) {
        list.push_back(word);
    }
    return list;
}

ScriptCase readCase(const std::filesystem::path& file) {
    ScriptCase parsed;
    parsed.name = file.stem().string();
    std::ifstream input(file);
    bool inExpect = false;
    for (std::string line; std::getline(input, line);) {
        if (inExpect) {
            if (!line.empty()) {
                parsed.expected.push_back(line);
            }
        } else if (line.empty() || line.starts_with("#")) {
            continue;
        } else if (line.starts_with("map: ")) {
            parsed.mappings.push_back(mapping(line.substr(5)));
        } else if (line.starts_with("option: ")) {
            parsed.options.push_back(line.substr(8));
        } else if (line.starts_with("env: ")) {
            const std::string assignment = line.substr(5);
            const auto equals = assignment.find('=');
            parsed.environment.emplace_back(assignment.substr(0, equals),
                                            assignment.substr(equals + 1));
        } else if (line.starts_with("script:")) {
            parsed.script = words(line.substr(7));
        } else if (line == "expect:") {
            inExpect = true;
        } else {
            ADD_FAILURE() << file << ": cannot read line '" << line << "'";
        }
    }
    return parsed;
}

std::vector<ScriptCase> allCases() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_TEST_CASES)) {
        if (entry.path().extension() == ".case") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<ScriptCase> cases;
    for (const auto& file : files) {
        cases.push_back(readCase(file));
    }
    return cases;
}

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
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
    options.capsRemapped = std::count(c.options.begin(), c.options.end(), "caps-remapped") > 0;
    options.capsDirect = std::count(c.options.begin(), c.options.end(), "caps-direct") > 0;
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
