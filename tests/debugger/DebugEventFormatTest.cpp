// How a record is written: the badge label, the modifier direction, the flags text, the
// numbers and texts a row shows, and the time.
#include "debugger/DebugEventFormat.h"

#include "DebuggerTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace velmora::test {
namespace {

using core::DebugEvent;
namespace eventType = platform::eventType;

DebugEvent record(std::uint32_t type, std::optional<std::int64_t> keycode = std::nullopt,
                  std::optional<std::uint64_t> flags = std::nullopt) {
    DebugEvent event;
    event.eventType = type;
    event.keycode = keycode;
    event.flags = flags;
    return event;
}

DebugEvent system(std::optional<std::int64_t> subtype, std::optional<std::int64_t> data1) {
    DebugEvent event;
    event.eventType = eventType::systemDefined;
    event.subtype = subtype;
    event.data1 = data1;
    return event;
}

TEST(DebuggerFormat, TypeLabels) {
    const struct {
        DebugEvent event;
        std::string label;
    } cases[] = {
        {record(eventType::keyDown, 0, 0), "↓ keyDown"},
        {record(eventType::keyUp), "↑ keyUp"},
        {record(eventType::flagsChanged), "⇅ flags"},
        {record(eventType::flagsChanged, 56), "⇅ flags"},
        {record(eventType::flagsChanged, std::nullopt, 0x20000), "⇅ flags"},
        {record(eventType::flagsChanged, 56, 0x20100), "↓ flags"},
        {record(eventType::flagsChanged, 56, 0x100), "↑ flags"},
        {record(eventType::flagsChanged, 0, 0x20000), "↑ flags"}, // A is no modifier
        {system(std::nullopt, std::nullopt), "◆ system"},
        {system(8, mediaData1(0, false)), "↓ system"},
        {system(8, mediaData1(0, true)), "↑ system"},
        {system(8, std::nullopt), "◆ sys:8"},
        {system(7, 0), "◆ sys:7"},
        {system(211, 0), "◆ sys:211"},
        {record(eventType::tapDisabledByTimeout, 0, 0), "? unknown"},
        {record(13, 0, 0), "? unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::typeLabel(c.event), c.label) << ::testing::PrintToString(c.event);
    }
}

TEST(DebuggerFormat, ModifierDirectionByItsOwnFlagBit) {
    const struct {
        std::int64_t keycode;
        std::uint64_t bit;
    } keys[] = {{54, 0x100000}, {55, 0x100000}, {56, 0x20000}, {60, 0x20000}, {57, 0x10000},
                {58, 0x80000},  {61, 0x80000},  {59, 0x40000}, {62, 0x40000}, {63, 0x800000}};
    for (const auto& key : keys) {
        EXPECT_TRUE(core::isModifierDown(key.keycode, key.bit | 0x100)) << key.keycode;
        // Every other modifier bit held does not count.
        EXPECT_FALSE(core::isModifierDown(key.keycode, 0xFF0000 & ~key.bit)) << key.keycode;
    }
    EXPECT_FALSE(core::isModifierDown(0, 0xFFFFFF));
    EXPECT_FALSE(core::isModifierDown(79, 0xFFFFFF));
}

TEST(DebuggerFormat, FlagsDescriptions) {
    const struct {
        std::uint64_t flags;
        std::string text;
    } cases[] = {
        {0, ""},
        {0x100, ""},
        {0x800000, "fn"},
        {0x800100, "fn"},
        {0x20100, "⇧"},
        {0x120000, "⌘⇧"},
        {0x9F0000, "⌘⌥⌃⇧⇪fn"},
        {0x10000, "⇪"},
        {0x200000, "0x200000"},
        {0x200100, "0x200000"},
        {0x220000, "⇧"}, // the numeric-pad bit is only shown without modifiers
        {0x3, "0x3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::flagsDescription(c.flags), c.text) << std::hex << c.flags;
    }
}

TEST(DebuggerFormat, WhatARowShowsBesideTheLabel) {
    EXPECT_EQ(core::displayedCode(record(eventType::keyDown, 57, 0)), 57);
    EXPECT_EQ(core::displayedCode(system(8, mediaData1(16, true))), 16);
    EXPECT_EQ(core::displayedCode(system(7, mediaData1(16, true))), std::nullopt);
    EXPECT_EQ(core::displayedCode(system(std::nullopt, std::nullopt)), std::nullopt);

    EXPECT_EQ(core::displayedFlags(record(eventType::keyDown, 0, 0x20100)), "⇧");
    EXPECT_EQ(core::displayedFlags(record(eventType::keyDown, 0, 0x200000)), "0x200000");
    EXPECT_EQ(core::displayedFlags(record(eventType::keyDown, 0, 0x100)), std::nullopt);
    EXPECT_EQ(core::displayedFlags(record(eventType::keyDown, 0, 0)), std::nullopt);
    EXPECT_EQ(core::displayedFlags(system(8, 0)), std::nullopt);

    EXPECT_EQ(core::badgeTint(eventType::keyDown), core::BadgeTint::blue);
    EXPECT_EQ(core::badgeTint(eventType::keyUp), core::BadgeTint::gray);
    EXPECT_EQ(core::badgeTint(eventType::flagsChanged), core::BadgeTint::purple);
    EXPECT_EQ(core::badgeTint(eventType::systemDefined), core::BadgeTint::orange);
    EXPECT_EQ(core::badgeTint(eventType::tapDisabledByUserInput), core::BadgeTint::secondary);
}

TEST(DebuggerFormat, Data1InHexadecimal) {
    EXPECT_EQ(core::hexWord(0), "0x0");
    EXPECT_EQ(core::hexWord(0xA00), "0xa00");
    EXPECT_EQ(core::hexWord(0x7FAB0B01), "0x7fab0b01");
    EXPECT_EQ(core::hexWord(-1), "0x-1");
    EXPECT_EQ(core::hexWord(INT64_MIN), "0x-8000000000000000");
}

// The zone is set for the test, so the local time is known.
class LocalZone {
public:
    explicit LocalZone(const std::string& zone)
        : m_env("TZ", zone) {
        ::tzset();
    }
    ~LocalZone() { ::tzset(); }

private:
    ScopedEnv m_env;
};

TEST(DebuggerFormat, TimeInLocalTimeWithMilliseconds) {
    {
        const LocalZone utc("UTC0");
        EXPECT_EQ(core::formatTime(0), "00:00:00.000");
        EXPECT_EQ(core::formatTime(1'700'000'000.123), "22:13:20.123");
        EXPECT_EQ(core::formatTime(1'700'000'000.9999), "22:13:21.000");
        EXPECT_EQ(core::formatTime(13 * 3600 + 5 * 60 + 7.05), "13:05:07.050");
    }
    {
        const LocalZone east("XST-2"); // two hours ahead of UTC, on a 24-hour clock
        EXPECT_EQ(core::formatTime(1'700'000'000.123), "00:13:20.123");
    }
}

} // namespace
} // namespace velmora::test
