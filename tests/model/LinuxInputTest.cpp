#include "model/LinuxInput.h"

#include "model/HidUsage.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace velmora::model {
namespace {

// Past every code the kernel assigns to a key (KEY_MAX is 0x2ff), so a scan sees every row.
constexpr int linuxCodeScanEnd = 0x300;
constexpr int virtualCodeScanEnd = 256;

TEST(LinuxInputTest, EveryRegularKeyWithACodeConvertsBothWays) {
    std::set<int> seen;
    for (const KeyCode key : allKeyCodes()) {
        const auto code = linuxInputCode(key);
        EXPECT_EQ(linuxInputFromVirtualKeyCode(rawValue(key)), code) << caseName(key);
        if (!code) {
            continue;
        }
        EXPECT_TRUE(seen.insert(*code).second) << caseName(key) << " shares " << *code;
        EXPECT_EQ(keyCodeFromLinuxInput(*code), key) << caseName(key);
        EXPECT_EQ(virtualKeyCodeFromLinuxInput(*code), rawValue(key)) << caseName(key);
    }
}

TEST(LinuxInputTest, EverySystemKeyWithACodeConvertsBothWays) {
    std::set<int> seen;
    for (const SystemKeyID key : allSystemKeys()) {
        const auto code = linuxInputCode(key);
        if (!code) {
            continue;
        }
        EXPECT_TRUE(seen.insert(*code).second) << caseName(key) << " shares " << *code;
        EXPECT_EQ(systemKeyFromLinuxInput(*code), key) << caseName(key);
    }
}

// A keyboard-page key is a key every PC keyboard layout knows, so the kernel has a code for it.
TEST(LinuxInputTest, EveryKeyWithAHidUsageHasALinuxCode) {
    for (const KeyCode key : allKeyCodes()) {
        if (hidUsageValue(key)) {
            EXPECT_TRUE(linuxInputCode(key).has_value()) << caseName(key);
        }
    }
}

// Every Linux code means one thing: a regular key, a system key, or a physical key outside the
// vocabulary; and whatever it converts to converts back to a code that means the same.
TEST(LinuxInputTest, EveryLinuxCodeHasOneMeaningThatSurvivesTheWayBack) {
    for (int code = -1; code < linuxCodeScanEnd; ++code) {
        const auto key = keyCodeFromLinuxInput(code);
        const auto systemKey = systemKeyFromLinuxInput(code);
        const auto virtualCode = virtualKeyCodeFromLinuxInput(code);
        EXPECT_FALSE(key && systemKey) << code;
        EXPECT_FALSE(systemKey && virtualCode) << code;
        if (key) {
            EXPECT_EQ(virtualCode, rawValue(*key)) << code;
        }
        if (virtualCode) {
            const auto back = linuxInputFromVirtualKeyCode(*virtualCode);
            ASSERT_TRUE(back.has_value()) << code;
            EXPECT_EQ(virtualKeyCodeFromLinuxInput(*back), virtualCode) << code;
        }
    }
    for (int virtualCode = -1; virtualCode < virtualCodeScanEnd; ++virtualCode) {
        if (const auto code = linuxInputFromVirtualKeyCode(virtualCode)) {
            EXPECT_EQ(virtualKeyCodeFromLinuxInput(*code), virtualCode) << virtualCode;
        }
    }
}

// A physical key outside the vocabulary must not take the virtual code of a key inside it: the
// tap would then see a key the user never pressed.
TEST(LinuxInputTest, KeysOutsideTheVocabularyUseCodesTheVocabularyDoesNot) {
    for (int code = 0; code < linuxCodeScanEnd; ++code) {
        const auto virtualCode = virtualKeyCodeFromLinuxInput(code);
        if (virtualCode && !keyCodeFromLinuxInput(code)) {
            EXPECT_EQ(keyCodeFromRaw(*virtualCode), std::nullopt) << code;
        }
    }
}

TEST(LinuxInputTest, WellKnownKeys) {
    struct Case {
        int linuxCode;
        std::optional<KeyCode> key;
        std::optional<SystemKeyID> systemKey;
        std::optional<int> virtualCode;
    };
    const Case cases[] = {
        {30, KeyCode::a, std::nullopt, 0},                         // KEY_A
        {125, KeyCode::leftCommand, std::nullopt, 55},             // KEY_LEFTMETA
        {100, KeyCode::rightOption, std::nullopt, 61},             // KEY_RIGHTALT
        {58, KeyCode::capsLock, std::nullopt, 57},                 // KEY_CAPSLOCK
        {188, KeyCode::f18, std::nullopt, 79},                     // KEY_F18
        {14, KeyCode::delete_, std::nullopt, 51},                  // KEY_BACKSPACE
        {111, KeyCode::forwardDelete, std::nullopt, 117},          // KEY_DELETE
        {28, KeyCode::returnKey, std::nullopt, 36},                // KEY_ENTER
        {96, KeyCode::keypadEnter, std::nullopt, 76},              // KEY_KPENTER
        {69, KeyCode::keypadClear, std::nullopt, 71},              // KEY_NUMLOCK
        {115, std::nullopt, SystemKeyID::volumeUp, std::nullopt},  // KEY_VOLUMEUP
        {164, std::nullopt, SystemKeyID::playPause, std::nullopt}, // KEY_PLAYPAUSE
        {86, std::nullopt, std::nullopt, 10},                      // KEY_102ND: the ISO section key
        {110, std::nullopt, std::nullopt, 114},                    // KEY_INSERT: Help
        {0, std::nullopt, std::nullopt, std::nullopt},             // KEY_RESERVED
        {120, std::nullopt, std::nullopt, std::nullopt},           // KEY_SCALE: claimed by neither
        {-1, std::nullopt, std::nullopt, std::nullopt},
        {INT_MAX, std::nullopt, std::nullopt, std::nullopt},
        {INT_MIN, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyCodeFromLinuxInput(c.linuxCode), c.key) << c.linuxCode;
        EXPECT_EQ(systemKeyFromLinuxInput(c.linuxCode), c.systemKey) << c.linuxCode;
        EXPECT_EQ(virtualKeyCodeFromLinuxInput(c.linuxCode), c.virtualCode) << c.linuxCode;
    }
}

TEST(LinuxInputTest, VirtualCodesWithoutAPhysicalKeyHaveNoLinuxCode) {
    // 10 and 114 are outside the vocabulary but still physical keys; 52 and 180 are not keys.
    const std::pair<int, std::optional<int>> cases[] = {
        {10, 86},
        {114, 110},
        {52, std::nullopt},
        {180, std::nullopt},
        {-1, std::nullopt},
        {INT_MAX, std::nullopt},
        {rawValue(KeyCode::globe), std::nullopt},
    };
    for (const auto& [virtualCode, linuxCode] : cases) {
        EXPECT_EQ(linuxInputFromVirtualKeyCode(virtualCode), linuxCode) << virtualCode;
    }
}

} // namespace
} // namespace velmora::model
