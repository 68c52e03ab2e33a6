// Every script case of tests/e2e/cases on a real kernel: typed on a fake keyboard, run through
// `velmora-sim --devices`, and what Velmora's virtual keyboard hands the applications read back
// as the cases' app lines. The engine's lines are the case's, and the termination sequence's
// own clearing of the HID layer after them.
#include "AppLines.h"
#include "EventNode.h"
#include "EventNodeLookup.h"
#include "FakeKeyboard.h"
#include "ScriptCase.h"
#include "SpawnedProgram.h"
#include "TypedScript.h"
#include "VelmoraKeyboard.h"
#include "model/MappingJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <sys/wait.h>

namespace velmora::kerneltest {
namespace {

using test::ScriptCase;
using Events = std::vector<InputEvent>;

const std::string markerDown = "app: keyDown linux:194 ";
const std::string markerUp = "app: keyUp linux:194 ";

std::vector<ScriptCase> allCases() {
    std::vector<ScriptCase> cases;
    for (const auto& file : test::scriptCaseFiles("cases")) {
        std::string error;
        if (const auto parsed = test::readScriptCase(file, error)) {
            cases.push_back(*parsed);
        } else {
            ADD_FAILURE() << error;
        }
    }
    return cases;
}

// The lines the engine prints when interception stops (the HID layer cleared, "Event tap
// stopped") end every case; the termination sequence clears the HID layer once more.
std::vector<std::string> engineLines(const ScriptCase& c) {
    std::vector<std::string> lines;
    for (const std::string& line : c.expected) {
        if (!line.starts_with("app: ")) {
            lines.push_back(line);
        }
    }
    if (lines.size() >= 2) {
        lines.push_back(lines[lines.size() - 2]);
    }
    return lines;
}

std::vector<std::string> appLines(const ScriptCase& c) {
    std::vector<std::string> lines;
    for (const std::string& line : c.expected) {
        if (line.starts_with("app: ")) {
            if (const auto shown = asOnDevices(line)) {
                lines.push_back(*shown);
            }
        }
    }
    return lines;
}

class DeviceCasesTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DeviceCasesTest, TheApplicationsGetWhatTheCaseExpects) {
    const ScriptCase& c = GetParam();
    for (const std::string& token : c.script) {
        if (token.starts_with("n:")) {
            GTEST_SKIP() << "the simulation's noise (" << token << ") comes from no keyboard";
        }
    }
    const std::filesystem::path dir = "/tmp/" + c.name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "mappings.json") << model::encodeMappings(c.mappings);

    std::string error;
    auto keyboard = FakeKeyboard::create({.name = "Velmora case " + c.name}, error);
    ASSERT_NE(keyboard, nullptr) << error;
    auto bystander = EventNode::open(keyboard->node(), error);
    ASSERT_NE(bystander, nullptr) << error;

    std::vector<std::string> arguments = {"--devices", "--mappings",
                                          (dir / "mappings.json").string()};
    for (const std::string& option : c.options) {
        arguments.push_back("--" + option);
    }
    std::map<std::string, std::string> environment = {
        {"VELMORA_HID_STATE", (dir / "hid-state.json").string()}};
    environment.insert(c.environment.begin(), c.environment.end());
    auto velmora = SpawnedProgram::start("/velmora/velmora-sim", arguments, environment, error);
    ASSERT_NE(velmora, nullptr) << error;

    // Every line of the case but the stop's comes before the first key.
    const std::vector<std::string> expectedEngine = engineLines(c);
    for (std::size_t i = 0; i + 3 < expectedEngine.size(); ++i) {
        ASSERT_TRUE(velmora->waitForLine(expectedEngine[i], patiently()))
            << "no '" << expectedEngine[i] << "'";
    }
    auto output = openVelmoraKeyboard(error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_TRUE(waitForGrab(*keyboard, *bystander, *output)) << "Velmora did not grab";

    for (const std::string& token : c.script) {
        if (const auto events = typedToken(token)) {
            ASSERT_TRUE(keyboard->write(*events)) << token;
        } // a key without a Linux code: nothing can type it, and its lines are not expected
    }
    ASSERT_TRUE(keyboard->stroke(marker));
    AppLines read;
    read.add(readUntilMarker(*output));
    std::vector<std::string> lines = read.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with(markerDown)) << lines[lines.size() - 2];
    EXPECT_TRUE(lines.back().starts_with(markerUp)) << lines.back();
    lines.resize(lines.size() - 2);
    EXPECT_EQ(lines, appLines(c));

    ASSERT_TRUE(velmora->signal(SIGTERM));
    const int status = velmora->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Before the engine's lines, the session it follows: in the VM there is no login manager.
    const std::vector<std::string> printed = velmora->lines();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), "Login session: none to follow (this program is built without a "
                               "login manager); the keyboards stay with Velmora whoever is at the "
                               "seat");
    // The device session's own lines name keyboards (the VM's own one too), never a key.
    std::vector<std::string> engine;
    for (auto line = printed.begin() + 1; line != printed.end(); ++line) {
        if (!line->starts_with("Device session: ")) {
            engine.push_back(*line);
        } else {
            EXPECT_TRUE(line->starts_with("Device session: grabbed ") ||
                        line->starts_with("Device session: released "))
                << *line;
        }
    }
    EXPECT_EQ(engine, expectedEngine);
    EXPECT_THAT(printed, ::testing::Contains("Device session: grabbed " + keyboard->name()));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceCasesTest, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace velmora::kerneltest
