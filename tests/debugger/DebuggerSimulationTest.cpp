// velmora-sim --debugger: the capturer on the headless engine, one "debug: " line per record,
// in the order the session produces them.
#include "EngineHarness.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "Simulator.h"
#include "TempDir.h"
#include "model/MappingJson.h"
#include "platform/posix/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace velmora::test {
namespace {

// The time limit of the runs here: only a program that hangs reaches it.
constexpr std::chrono::seconds hangGuard(60);

using Lines = std::vector<std::string>;

class DebuggerSim : public ::testing::Test {
protected:
    Lines run(std::initializer_list<std::string_view> mappingNotations,
              std::initializer_list<std::string_view> tokens, bool filtersNoise = true) {
        simtool::SimulatorOptions options;
        std::vector<model::KeyMapping> list;
        for (const auto notation : mappingNotations) {
            list.push_back(mapping(notation));
        }
        options.mappingsDocument = model::encodeMappings(list);
        options.hidutilPath = hidutilStandIn();
        options.hidStateFile = m_dir / "hid-state.json";
        options.runsDebugger = true;
        options.debuggerFiltersNoise = filtersNoise;
        std::vector<simtool::ScriptStep> script;
        for (const auto token : tokens) {
            const auto step = simtool::parseScriptToken(token);
            EXPECT_TRUE(step) << token;
            if (step) {
                script.push_back(*step);
            }
        }
        RecordingConsole console;
        simtool::runSimulation(options, script, console);
        return console.lines();
    }

    TempDir m_dir;
    ScopedEnv m_state{"VELMORA_HID_STATE", (m_dir / "hid-state.json").string()};
};

TEST_F(DebuggerSim, CapsLockUnderTheF18IntermediateShowsTheKeyPressedAndItsMapping) {
    EXPECT_EQ(run({"capsLock -> cmd+shift+k"}, {"d:capsLock", "u:capsLock"}),
              (Lines{
                  "Event tap started successfully",
                  "HIDUtil: Remapped Caps Lock → F18 at HID layer",
                  "MappingStore: Using F18 intermediate for Caps Lock (combination/block)",
                  "debug: ↓ keyDown | 57 | → Caps Lock | ⚡ HID → ⇧⌘K | -",
                  "app: keyDown k 0x120000",
                  "debug: ↑ keyUp | 57 | → Caps Lock | ⚡ HID → ⇧⌘K | -",
                  "app: keyUp k 0x120000",
                  "HIDUtil: Cleared HID remapping, Caps Lock restored",
                  "Event tap stopped",
              }));
}

TEST_F(DebuggerSim, ModifiersMediaKeysAndUnmappedKeys) {
    EXPECT_EQ(run({"a -> block", "sys.volumeUp -> space"},
                  {"d:leftShift", "t:a", "u:leftShift", "t:sys.volumeUp", "t:#10"}),
              (Lines{
                  "Event tap started successfully",
                  "debug: ↓ flags | 56 | → Left Shift | - | ⇧",
                  "app: flagsChanged leftShift 0x20102",
                  "debug: ↓ keyDown | 0 | → A | ⚡ Tap → Block | ⇧",
                  "debug: ↑ keyUp | 0 | → A | ⚡ Tap → Block | ⇧",
                  "debug: ↑ flags | 56 | → Left Shift | - | -",
                  "app: flagsChanged leftShift 0x100",
                  "debug: ↓ system | 0 | → Volume Up | ⚡ Tap → Space | -",
                  "app: keyDown space 0x0",
                  "debug: ↑ system | 0 | → Volume Up | ⚡ Tap → Space | -",
                  "app: keyUp space 0x0",
                  "debug: ↓ keyDown | 10 | - | - | -",
                  "app: keyDown #10 0x100",
                  "debug: ↑ keyUp | 10 | - | - | -",
                  "app: keyUp #10 0x100",
                  "HIDUtil: Cleared HID remapping, Caps Lock restored",
                  "Event tap stopped",
              }));
}

TEST_F(DebuggerSim, NoiseIsFilteredUnlessRaw) {
    const std::initializer_list<std::string_view> tokens{"n:flags", "n:7", "n:211", "n:16"};
    const Lines filtered = run({}, tokens);
    const Lines raw = run({}, tokens, false);
    EXPECT_EQ(filtered, (Lines{
                            "Event tap started successfully",
                            "app: flagsChanged a 0x0",
                            "app: systemDefined sys:7",
                            "app: systemDefined sys:211",
                            "debug: ◆ sys:16 | - | - | - | -",
                            "app: systemDefined sys:16",
                            "HIDUtil: Cleared HID remapping, Caps Lock restored",
                            "Event tap stopped",
                        }));
    EXPECT_EQ(raw, (Lines{
                       "Event tap started successfully",
                       "debug: ↑ flags | 0 | → A | - | -",
                       "app: flagsChanged a 0x0",
                       "debug: ◆ sys:7 | - | - | - | -",
                       "app: systemDefined sys:7",
                       "debug: ◆ sys:211 | - | - | - | -",
                       "app: systemDefined sys:211",
                       "debug: ◆ sys:16 | - | - | - | -",
                       "app: systemDefined sys:16",
                       "HIDUtil: Cleared HID remapping, Caps Lock restored",
                       "Event tap stopped",
                   }));
}

TEST_F(DebuggerSim, NoiseTokens) {
    const auto flags = simtool::parseScriptToken("n:flags");
    ASSERT_TRUE(flags);
    const platform::KeyEventRecord empty = simtool::noiseEvent(*flags);
    EXPECT_EQ(empty.type, platform::eventType::flagsChanged);
    EXPECT_EQ(empty.keyCode, 0);
    EXPECT_EQ(empty.flags, 0U);

    const auto subtype = simtool::parseScriptToken("n:19");
    ASSERT_TRUE(subtype);
    const platform::KeyEventRecord noise = simtool::noiseEvent(*subtype);
    EXPECT_EQ(noise.type, platform::eventType::systemDefined);
    ASSERT_TRUE(noise.system);
    EXPECT_EQ(noise.system->subtype, 19);
    EXPECT_EQ(noise.system->data1, 0);

    for (const char* bad : {"n:", "n:-1", "n:99999", "n:7x", "n:sys.7"}) {
        EXPECT_FALSE(simtool::parseScriptToken(bad)) << bad;
    }
}

TEST_F(DebuggerSim, WaitTokensLetTheSessionsClockPassAndRunWhatFallsDue) {
    using namespace std::chrono_literals;
    platform::ManualDispatch dispatch;
    sim::Session session({.clock = &dispatch.clock()});
    std::vector<std::chrono::nanoseconds> ran;
    const platform::DelayedWork later =
        dispatch.after(250ms, [&] { ran.push_back(dispatch.clock().now()); });
    const platform::DelayedWork sooner =
        dispatch.after(100ms, [&] { ran.push_back(dispatch.clock().now()); });
    for (const char* token : {"w:200", "d:a", "w:50", "u:a", "w:0"}) {
        const auto step = simtool::parseScriptToken(token);
        ASSERT_TRUE(step) << token;
        simtool::performStep(session, dispatch, *step);
    }
    EXPECT_EQ(ran, (std::vector<std::chrono::nanoseconds>{100ms, 250ms}));
    ASSERT_EQ(session.delivered().size(), 2U);
    EXPECT_EQ(session.delivered()[0].event.timestamp, 200ms);
    EXPECT_EQ(session.delivered()[1].event.timestamp, 250ms);

    EXPECT_EQ(simtool::parseScriptToken("w:3600000")->code, 3'600'000);
    for (const char* bad : {"w:", "w:-5", "w:+5", "w:3600001", "w:1.5", "w:2s", "w:a"}) {
        EXPECT_FALSE(simtool::parseScriptToken(bad)) << bad;
    }
}

TEST_F(DebuggerSim, TheBinaryTakesTheDebuggerOptions) {
    const std::filesystem::path file = m_dir / "mappings.json";
    std::ofstream(file) << model::encodeMappings(mappings({"a -> b"}));
    platform::PosixProcessRunner runner;
    const auto filtered = runner.run(
        VELMORA_TEST_SIM, {"--mappings", file.string(), "--debugger", "t:a", "n:flags"}, hangGuard);
    const auto raw = runner.run(VELMORA_TEST_SIM, {"--debugger-raw", "n:flags"}, hangGuard);

    ASSERT_TRUE(filtered.launched) << filtered.launchError;
    EXPECT_EQ(filtered.output, "Event tap started successfully\n"
                               "debug: ↓ keyDown | 0 | → A | ⚡ Tap → B | -\n"
                               "app: keyDown b 0x0\n"
                               "debug: ↑ keyUp | 0 | → A | ⚡ Tap → B | -\n"
                               "app: keyUp b 0x0\n"
                               "app: flagsChanged a 0x0\n"
                               "HIDUtil: Cleared HID remapping, Caps Lock restored\n"
                               "Event tap stopped\n");
    ASSERT_TRUE(raw.launched) << raw.launchError;
    EXPECT_NE(raw.output.find("debug: ↑ flags | 0 | → A | - | -\n"), std::string::npos)
        << raw.output;
}

} // namespace
} // namespace velmora::test
