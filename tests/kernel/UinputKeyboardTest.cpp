#include "EventNodeLookup.h"
#include "KeyboardFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <linux/input.h>
#include <vector>

namespace velmora::kerneltest {
namespace {

using Events = std::vector<InputEvent>;

Events joined(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct ReportCase {
    const char* what;
    Events written;
    Events received;
};

ReportCase passedAsIs(const char* what, const Events& events) {
    return {what, events, events};
}

using UinputKeyboardTest = KeyboardFixture;

// What the kernel passes on from a keyboard is not always what it was sent: it drops events that
// change nothing and reports left empty.
TEST_F(UinputKeyboardTest, ReportsReachTheNodeAsTheKernelPassesThem) {
    const Events chord = {{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_B, 1}, {EV_SYN, SYN_REPORT, 0},
                          {EV_KEY, KEY_A, 0}, {EV_KEY, KEY_B, 0}, {EV_SYN, SYN_REPORT, 0}};
    const std::vector<ReportCase> cases = {
        passedAsIs("a stroke", keyStroke(KEY_A)),
        passedAsIs("a shifted letter", joined({keyReport(KEY_LEFTSHIFT, 1), keyStroke(KEY_A),
                                               keyReport(KEY_LEFTSHIFT, 0)})),
        passedAsIs("a media key", keyStroke(KEY_VOLUMEUP)),
        passedAsIs("an autorepeat",
                   joined({keyReport(KEY_B, 1), keyReport(KEY_B, 2), keyReport(KEY_B, 0)})),
        passedAsIs("two keys in one report", chord),
        {"a second press of a held key",
         joined({keyReport(KEY_C, 1), keyReport(KEY_C, 1), keyReport(KEY_C, 0)}), keyStroke(KEY_C)},
        {"a release of a key that is up", keyReport(KEY_D, 0), {}},
        {"a key the keyboard does not have", keyStroke(BTN_LEFT), {}},
    };
    auto reader = openReader();
    ASSERT_NE(reader, nullptr);
    for (const ReportCase& report : cases) {
        SCOPED_TRACE(report.what);
        ASSERT_TRUE(keyboard().write(report.written));
        EXPECT_EQ(reader->read(report.received.size(), patiently()), report.received);
        EXPECT_EQ(reader->pending(), Events{});
    }
}

TEST_F(UinputKeyboardTest, EachKeyboardIsFoundByItsName) {
    std::string error;
    auto second = FakeKeyboard::create({.name = deviceName(" 2")}, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second->node(), keyboard().node());

    EXPECT_EQ(eventNodesNamed(keyboard().name()), std::vector<std::string>{keyboard().node()});
    EXPECT_EQ(eventNodesNamed(second->name()), std::vector<std::string>{second->node()});
    EXPECT_EQ(waitForEventNode(second->name(), patiently()), second->node());
    EXPECT_EQ(eventNodesNamed(deviceName(" 3")), std::vector<std::string>{});
    EXPECT_EQ(waitForEventNode(deviceName(" 3"), Deadline::after({})), std::nullopt);

    auto reader = openReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->deviceName(), keyboard().name());
}

TEST_F(UinputKeyboardTest, AReaderKnowsWhichKeysAreDown) {
    auto early = openReader();
    ASSERT_NE(early, nullptr);
    ASSERT_TRUE(keyboard().press(KEY_A));

    // One opened later learns it from the kernel, one open before from the events it reads.
    auto late = openReader();
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isKeyDown(KEY_A));
    EXPECT_FALSE(late->isKeyDown(KEY_B));
    EXPECT_FALSE(early->isKeyDown(KEY_A));
    EXPECT_EQ(early->read(2, patiently()), keyReport(KEY_A, 1));
    EXPECT_TRUE(early->isKeyDown(KEY_A));

    ASSERT_TRUE(keyboard().release(KEY_A));
    auto after = openReader();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isKeyDown(KEY_A));
}

TEST_F(UinputKeyboardTest, UnpluggingEndsItsReadersAndRemovesItsNode) {
    auto reader = openReader();
    ASSERT_NE(reader, nullptr);
    const std::string node = keyboard().node();
    const std::string name = keyboard().name();
    EXPECT_FALSE(reader->gone());

    unplug();
    EXPECT_EQ(reader->read(1, patiently()), Events{});
    EXPECT_TRUE(reader->gone());
    EXPECT_FALSE(std::filesystem::exists(node));
    EXPECT_EQ(eventNodesNamed(name), std::vector<std::string>{});
}

} // namespace
} // namespace velmora::kerneltest
