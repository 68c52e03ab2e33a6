/*
 * Checks how HIDUtil turns a key into a hidutil command line and how it judges what came back. A
 * fake runner records the calls and hands back a prepared answer, which stays in force until the
 * next one is set, and a recording console keeps the printed lines. A remap or clear builds the
 * property text, runs the tool and returns false when the run failed or its output reports an
 * error. Launch failures, time limits and cut output first print a line of their own and then end
 * in the same failure line as an error the tool printed.
 */
#include "store/HIDUtil.h"

#include "FakeProcessRunner.h"
#include "RecordingConsole.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace velmora::core {
namespace {

using model::KeyCode;

TEST(HIDUtilTest, UsageTableHasSixKeysWithoutAUsage) {
    std::vector<KeyCode> without;
    for (const KeyCode key : model::allKeyCodes()) {
        if (!HIDUtil::hidUsageID(key)) {
            without.push_back(key);
        }
    }
    // The list is in the order of allKeyCodes(), so reordering the keys there changes this
    // expectation too.
    EXPECT_EQ(without, (std::vector<KeyCode>{KeyCode::globe, KeyCode::launchpad, KeyCode::dictation,
                                             KeyCode::doNotDisturb, KeyCode::missionControl,
                                             KeyCode::function}));
    EXPECT_EQ(HIDUtil::hidUsageID(KeyCode::capsLock), 30064771129u);
    EXPECT_EQ(HIDUtil::hidUsageID(KeyCode::f18), 30064771181u);
    EXPECT_EQ(HIDUtil::hidUsageID(KeyCode::leftControl), 30064771296u);
    EXPECT_EQ(HIDUtil::hidUsageID(KeyCode::keypad0), 0x700000062u);
}

TEST(HIDUtilTest, OutputJudging) {
    // The rule is the word "error" in upper or lower case at any place, even inside "anerrorcode".
    // Empty output is a success, and so is the printed empty mapping.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"\n", false},
        {"Error: property not set", true},
        {"some ERROR happened", true},
        {"failed with anerrorcode", true},
        {"error: ", true},
        {"UserKeyMapping:(\n)", false},
        {"err or", false},
    };
    for (const auto& [output, failure] : cases) {
        EXPECT_EQ(HIDUtil::reportsFailure(output), failure) << output;
    }
}

TEST(HIDUtilTest, RemapRunsTheToolWithTheExactPropertyText) {
    test::FakeProcessRunner runner;
    test::RecordingConsole console;
    const HIDUtil hidUtil(runner, console, "/usr/bin/hidutil");
    // No answer was prepared, so the fake's default counts as a good run.
    EXPECT_TRUE(hidUtil.remapCapsLock(KeyCode::escape));
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].program, "/usr/bin/hidutil");
    // The whole JSON text is one argument, with both usages as decimal numbers: 30064771129 for
    // Caps Lock and 30064771113 for Escape.
    EXPECT_EQ(runner.calls()[0].arguments,
              (std::vector<std::string>{
                  "property", "--set",
                  R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":)"
                  R"(30064771129,"HIDKeyboardModifierMappingDst":30064771113}]})"}));
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"HIDUtil: Remapped Caps Lock → Escape at HID layer"});

    EXPECT_TRUE(hidUtil.clearCapsLockRemap());
    EXPECT_EQ(runner.calls()[1].arguments,
              (std::vector<std::string>{"property", "--set", R"({"UserKeyMapping":[]})"}));
    EXPECT_EQ(console.lines().back(), "HIDUtil: Cleared HID remapping, Caps Lock restored");
}

TEST(HIDUtilTest, KeyWithoutUsageFallsBackToF18) {
    test::FakeProcessRunner runner;
    test::RecordingConsole console;
    const HIDUtil hidUtil(runner, console, "hidutil");
    // The fallback is a success, not a failure: the call returns true, and the last line names
    // F18, the key really installed, instead of Globe.
    EXPECT_TRUE(hidUtil.remapCapsLock(KeyCode::globe));
    EXPECT_NE(runner.calls()[0].arguments[2].find("30064771181"), std::string::npos);
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"HIDUtil: No HID usage ID for Globe, falling back to F18",
                                        "HIDUtil: Remapped Caps Lock → F18 at HID layer"}));
}

TEST(HIDUtilTest, FailuresPrintTheToolsTextAndReturnFalse) {
    test::FakeProcessRunner runner;
    test::RecordingConsole console;
    const HIDUtil hidUtil(runner, console, "hidutil");
    // This one answer serves both calls below. The run itself succeeded, so only the text makes
    // them fail; its newline is dropped from the printed line.
    runner.answer({true, "Error: no service\n", {}});
    EXPECT_FALSE(hidUtil.remapCapsLock(KeyCode::a));
    EXPECT_FALSE(hidUtil.clearCapsLockRemap());
    // The leading false means the tool could not be launched. The reason is printed by itself and
    // then again behind "error: ".
    runner.answer({false, {}, "No such file or directory"});
    EXPECT_FALSE(hidUtil.clearCapsLockRemap());
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"HIDUtil: Failed to remap Caps Lock: Error: no service",
                                        "HIDUtil: Failed to clear remapping: Error: no service",
                                        "HIDUtil: Failed to run hidutil: No such file or directory",
                                        "HIDUtil: Failed to clear remapping: error: No such file "
                                        "or directory"}));
}

// Each run has the time limit; one that reaches it is a failure with a line of its own, the
// way a launch failure is.
TEST(HIDUtilTest, ARunPastItsTimeLimitIsAFailure) {
    struct Case {
        std::optional<std::chrono::milliseconds> limit; // none: the default
        // The limit that the runner must be handed with each call.
        std::chrono::milliseconds passed;
        std::string reason;
    };
    // The unit in the message follows the limit: 5 seconds, 1 second without the plural s, and
    // milliseconds for 250, which is not a whole second.
    const Case cases[] = {
        {std::nullopt, std::chrono::seconds(5), "hidutil did not finish within 5 seconds"},
        {std::chrono::seconds(1), std::chrono::seconds(1),
         "hidutil did not finish within 1 second"},
        {std::chrono::milliseconds(250), std::chrono::milliseconds(250),
         "hidutil did not finish within 250 milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        test::FakeProcessRunner runner;
        test::RecordingConsole console;
        const HIDUtil hidUtil = c.limit ? HIDUtil(runner, console, "hidutil", *c.limit)
                                        : HIDUtil(runner, console, "hidutil");
        // The text "partial output" holds no "error", so only the timeout can turn these runs into
        // failures.
        runner.answer({true, "partial output", {}, /*timedOut=*/true});
        EXPECT_FALSE(hidUtil.remapCapsLock(KeyCode::escape));
        EXPECT_FALSE(hidUtil.clearCapsLockRemap());
        EXPECT_EQ(
            console.lines(),
            (std::vector<std::string>{
                "HIDUtil: " + c.reason, "HIDUtil: Failed to remap Caps Lock: error: " + c.reason,
                "HIDUtil: " + c.reason, "HIDUtil: Failed to clear remapping: error: " + c.reason}));
        for (const auto& call : runner.calls()) {
            EXPECT_EQ(call.timeLimit, c.passed);
        }
    }
}

// The runner stopped a tool that would not stop printing: a failure, and the line stays short.
TEST(HIDUtilTest, OutputCutAtTheRunnersLimitIsAFailure) {
    test::FakeProcessRunner runner;
    test::RecordingConsole console;
    const HIDUtil hidUtil(runner, console, "/usr/bin/hidutil");
    // The 64 KB of 'y' hold no "error" either, so outputCut alone decides. The expected lines also
    // show that the text itself does not reach the console.
    platform::ProcessOutput cut{true, std::string(64 * 1024, 'y'), {}, false};
    cut.outputCut = true;
    runner.answer(cut);
    EXPECT_FALSE(hidUtil.remapCapsLock(KeyCode::escape));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "HIDUtil: hidutil printed more than 64 KB and was stopped",
                  "HIDUtil: Failed to remap Caps Lock: error: hidutil printed more than 64 KB and "
                  "was stopped"}));
}

TEST(HIDUtilTest, OutputThatIsNotUtf8CountsAsEmpty) {
    test::FakeProcessRunner runner;
    test::RecordingConsole console;
    const HIDUtil hidUtil(runner, console, "hidutil");
    // The byte 0xFF never occurs in UTF-8. The whole text is dropped, the readable "error" with
    // it, rather than only the bad bytes.
    runner.answer({true, "error \xff\xfe", {}});
    EXPECT_EQ(hidUtil.runHidutil({"property"}), "");
    EXPECT_TRUE(hidUtil.clearCapsLockRemap()); // nothing readable, so nothing reported an error
    // 0xC3 0xA9 is the UTF-8 form of é, so this output is valid and comes back unchanged.
    runner.answer({true, "caf\xc3\xa9", {}});
    EXPECT_EQ(hidUtil.runHidutil({}), "café");
}

} // namespace
} // namespace velmora::core
