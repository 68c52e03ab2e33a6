#include "model/HidUsage.h"
#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora::model {
namespace {

TEST(KeyCodeTest, TableHasEveryKeyOnceInDeclarationOrder) {
    const auto keys = allKeyCodes();
    ASSERT_EQ(keys.size(), 114u);
    EXPECT_EQ(keys.front(), KeyCode::a);
    EXPECT_EQ(keys[10], KeyCode::b); // b follows v although its code (11) skips 10
    EXPECT_EQ(keys.back(), KeyCode::keypadEquals);
    std::set<int> codes;
    for (const KeyCode key : keys) {
        codes.insert(rawValue(key));
        EXPECT_EQ(keyCodeFromRaw(rawValue(key)), key);
        EXPECT_EQ(keyCodeFromCaseName(caseName(key)), key);
    }
    EXPECT_EQ(codes.size(), 114u);
}

TEST(KeyCodeTest, ConstructionFromRawValue) {
    const std::pair<long long, std::optional<KeyCode>> cases[] = {
        {57, KeyCode::capsLock}, {79, KeyCode::f18},     {63, KeyCode::function},
        {179, KeyCode::globe},   {87, KeyCode::keypad5}, {91, KeyCode::keypad8},
        {90, KeyCode::f20},      {23, KeyCode::five},    {22, KeyCode::six},
        {25, KeyCode::nine},     {28, KeyCode::eight},   {11, KeyCode::b},
        {10, std::nullopt},      {114, std::nullopt},    {180, std::nullopt},
        {-1, std::nullopt},      {127, std::nullopt},    {159, std::nullopt},
        {161, std::nullopt},     {175, std::nullopt},    {1LL << 40, std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(keyCodeFromRaw(raw), expected) << raw;
    }
}

TEST(KeyCodeTest, NamesGlyphsAndFlags) {
    EXPECT_EQ(symbol(KeyCode::f5), "F5");
    EXPECT_EQ(displayName(KeyCode::function), "Fn");
    EXPECT_EQ(symbol(KeyCode::function), "fn");
    EXPECT_EQ(symbol(KeyCode::leftShift), symbol(KeyCode::rightShift));
    EXPECT_EQ(modifierFlag(KeyCode::leftShift), 0x20000u);
    EXPECT_EQ(modifierFlag(KeyCode::rightShift), 0x20000u);
    EXPECT_EQ(modifierFlag(KeyCode::capsLock), 0x10000u);
    EXPECT_EQ(modifierFlag(KeyCode::function), 0x800000u);
    EXPECT_EQ(modifierFlag(KeyCode::a), std::nullopt);
    EXPECT_EQ(displayName(KeyCode::backslash), "\\");
    EXPECT_EQ(displayName(KeyCode::delete_), "Delete");
    EXPECT_EQ(caseName(KeyCode::delete_), "delete");

    int withFlag = 0;
    for (const KeyCode key : allKeyCodes()) {
        withFlag += modifierFlag(key).has_value();
    }
    EXPECT_EQ(withFlag, 10);
}

TEST(HidUsageTest, EveryUsageIsOnTheKeyboardPageAndConvertsBackToItsKey) {
    std::set<std::uint64_t> seen;
    for (const KeyCode key : allKeyCodes()) {
        const auto usage = hidUsageValue(key);
        if (!usage) {
            continue;
        }
        EXPECT_EQ(*usage & ~0xFFULL, hidKeyboardPage) << caseName(key);
        EXPECT_TRUE(seen.insert(*usage).second) << caseName(key) << " shares " << *usage;
        EXPECT_EQ(keyCodeForHidUsage(*usage), key) << caseName(key);
    }
}

TEST(HidUsageTest, OnlyKeyboardPageUsagesOfAKeyConvert) {
    const std::pair<std::uint64_t, std::optional<KeyCode>> cases[] = {
        {hidCapsLock, KeyCode::capsLock},
        {hidF18, KeyCode::f18},
        {0x700000004, KeyCode::a},            // the lowest key usage
        {0x7000000E7, KeyCode::rightCommand}, // the highest
        {0x7000000E8, std::nullopt},
        {0x700000000, std::nullopt},
        {0x700000003, std::nullopt},  // ErrorUndefined: a usage, but not a key
        {0x700000139, std::nullopt},  // Caps Lock's id with a stray bit above it
        {0xC000000E9, std::nullopt},  // Volume Increment on the consumer page
        {0x39, std::nullopt},         // Caps Lock's id without its page
        {0x1700000039, std::nullopt}, // and on another page
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(keyCodeForHidUsage(value), expected) << std::hex << value;
    }
}

TEST(SystemKeyIDTest, ConstructionAcceptsOnlyTheTwelveKeyTypes) {
    std::set<long long> accepted;
    for (long long raw = -5; raw < 300; ++raw) {
        if (systemKeyFromRaw(raw)) {
            accepted.insert(raw);
        }
    }
    EXPECT_EQ(accepted, (std::set<long long>{0, 1, 2, 3, 4, 5, 6, 7, 16, 19, 20, 131}));
    EXPECT_EQ(systemKeyFromRaw(16), SystemKeyID::playPause);
    EXPECT_EQ(systemKeyFromRaw(131), SystemKeyID::launchpad);
    EXPECT_EQ(allSystemKeys().front(), SystemKeyID::volumeUp);
    EXPECT_EQ(allSystemKeys().back(), SystemKeyID::launchpad);
}

TEST(SystemKeyIDTest, SharesCaseNamesButNeverValuesWithRegularKeys) {
    EXPECT_EQ(rawValue(KeyCode::missionControl), 160);
    EXPECT_EQ(rawValue(SystemKeyID::missionControl), 4);
    EXPECT_EQ(symbol(SystemKeyID::keyboardBacklightUp), "⌨️+");
    EXPECT_EQ(displayName(SystemKeyID::playPause), "Play/Pause");
}

} // namespace
} // namespace velmora::model
