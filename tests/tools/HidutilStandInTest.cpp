// The hidutil stand-in, run as the program runs it: a real process with its command line.
#include "TempDir.h"
#include "platform/posix/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace velmora::test {
namespace {

// The time limit of the runs here: only a program that hangs reaches it.
constexpr std::chrono::seconds hangGuard(60);

const std::string escapeMapping = R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":)"
                                  R"(30064771129,"HIDKeyboardModifierMappingDst":30064771113}]})";

class HidutilStandInTest : public ::testing::Test {
protected:
    platform::ProcessOutput run(std::vector<std::string> arguments) {
        return runner.run(VELMORA_TEST_HIDUTIL, arguments, hangGuard);
    }
    std::string stored() {
        std::ifstream file(dir / "hid-state.json");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    TempDir dir;
    ScopedEnv state{"VELMORA_HID_STATE", (dir / "hid-state.json").string()};
    ScopedEnv noFailure{"VELMORA_HIDUTIL_FAIL", nullptr};
    platform::PosixProcessRunner runner;
};

TEST_F(HidutilStandInTest, SetStoresSilentlyAndGetPrintsWhatIsStored) {
    const auto set = run({"property", "--set", escapeMapping});
    ASSERT_TRUE(set.launched);
    EXPECT_EQ(set.output, "");
    const auto get = run({"property", "--get", "UserKeyMapping"});
    EXPECT_EQ(get.output, R"([{"HIDKeyboardModifierMappingSrc":30064771129,)"
                          R"("HIDKeyboardModifierMappingDst":30064771113}])"
                          "\n");
    EXPECT_EQ(run({"property", "--set", R"({"UserKeyMapping":[]})"}).output, "");
    EXPECT_EQ(run({"property", "--get", "UserKeyMapping"}).output, "[]\n");
}

// Only Velmora's own entry is kept: the Caps Lock one.
TEST_F(HidutilStandInTest, SetKeepsOnlyTheCapsLockEntry) {
    const auto set = run(
        {"property", "--set",
         R"({"UserKeyMapping":[)"
         R"({"HIDKeyboardModifierMappingSrc":30064771076,"HIDKeyboardModifierMappingDst":30064771077},)"
         R"({"HIDKeyboardModifierMappingSrc":30064771129,"HIDKeyboardModifierMappingDst":30064771113},)"
         R"({"HIDKeyboardModifierMappingSrc":30064771129,"HIDKeyboardModifierMappingDst":30064771076}]})"});
    EXPECT_EQ(set.output, "");
    EXPECT_EQ(run({"property", "--get", "UserKeyMapping"}).output,
              R"([{"HIDKeyboardModifierMappingSrc":30064771129,)"
              R"("HIDKeyboardModifierMappingDst":30064771113}])"
              "\n");
    run({"property", "--set",
         R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":30064771076,"HIDKeyboardModifierMappingDst":30064771077}]})"});
    EXPECT_EQ(run({"property", "--get", "UserKeyMapping"}).output, "[]\n");
}

TEST_F(HidutilStandInTest, BadInputIsAnErrorLineAndChangesNothing) {
    run({"property", "--set", escapeMapping});
    const std::string before = stored();
    const std::vector<std::string> bad[] = {
        {"property", "--set", "{not json"},
        {"property", "--set", R"({"CapsLockDelayOverride":0})"},
        {"property", "--set",
         R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":-1,)"
         R"("HIDKeyboardModifierMappingDst":5}]})"},
        {"property", "--set", R"({"UserKeyMapping":{}})"},
        {"property", "--get", "CapsLockDelayOverride"},
        {"property"},
        {"list"},
    };
    for (const auto& arguments : bad) {
        const auto result = run(arguments);
        EXPECT_NE(result.output.find("error"), std::string::npos) << arguments.back();
        EXPECT_EQ(stored(), before) << arguments.back();
    }
}

TEST_F(HidutilStandInTest, ForcedFailurePrintsItsTextAndChangesNothing) {
    run({"property", "--set", escapeMapping});
    const std::string before = stored();
    ScopedEnv failing("VELMORA_HIDUTIL_FAIL", std::string("HID service unavailable"));
    EXPECT_EQ(run({"property", "--set", R"({"UserKeyMapping":[]})"}).output,
              "error: HID service unavailable\n");
    EXPECT_EQ(stored(), before);
}

TEST_F(HidutilStandInTest, ALinkPlantedBesideOrInPlaceOfTheStateIsNotFollowed) {
    for (const char* planted : {"hid-state.json.tmp", "hid-state.json"}) {
        SCOPED_TRACE(planted);
        std::filesystem::remove(dir / "hid-state.json");
        { std::ofstream(dir / "victim") << "keep"; }
        std::filesystem::create_symlink(dir / "victim", dir / planted);

        EXPECT_EQ(run({"property", "--set", escapeMapping}).output, "");

        std::ifstream victim(dir / "victim");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "hid-state.json"));
        EXPECT_NE(stored().find("30064771113"), std::string::npos);
        std::filesystem::remove(dir / planted);
    }
}

} // namespace
} // namespace velmora::test
