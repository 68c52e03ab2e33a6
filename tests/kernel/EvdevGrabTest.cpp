#include "ChildProcess.h"
#include "KeyboardFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/input.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmora::kerneltest {
namespace {

using Events = std::vector<InputEvent>;
using EvdevGrabTest = KeyboardFixture;

TEST_F(EvdevGrabTest, AGrabbingReaderAloneGetsTheEventsUntilItLetsGo) {
    auto grabber = openReader();
    auto other = openReader();
    ASSERT_TRUE(grabber && other);

    ASSERT_EQ(grabber->grab(), 0);
    ASSERT_TRUE(keyboard().stroke(KEY_A));
    EXPECT_EQ(grabber->read(4, patiently()), keyStroke(KEY_A));
    EXPECT_EQ(other->pending(), Events{});

    ASSERT_EQ(grabber->ungrab(), 0);
    ASSERT_TRUE(keyboard().stroke(KEY_B));
    EXPECT_EQ(other->read(4, patiently()), keyStroke(KEY_B));
    EXPECT_EQ(grabber->read(4, patiently()), keyStroke(KEY_B));
}

TEST_F(EvdevGrabTest, ASecondGrabIsRefusedWhileTheFirstHolds) {
    auto first = openReader();
    auto second = openReader();
    ASSERT_TRUE(first && second);

    ASSERT_EQ(first->grab(), 0);
    EXPECT_EQ(second->grab(), -EBUSY);
    ASSERT_EQ(first->ungrab(), 0);
    EXPECT_EQ(second->grab(), 0);
    EXPECT_EQ(first->grab(), -EBUSY);
}

// Why a keyboard is grabbed only while none of its keys is down: a key let go under the grab
// stays down for everyone else, even once the grab is released.
TEST_F(EvdevGrabTest, AKeyReleasedUnderAGrabStaysDownForTheOthers) {
    auto grabber = openReader();
    auto other = openReader();
    ASSERT_TRUE(grabber && other);
    ASSERT_TRUE(keyboard().press(KEY_A));
    ASSERT_EQ(other->read(2, patiently()), keyReport(KEY_A, 1));

    ASSERT_EQ(grabber->grab(), 0);
    ASSERT_TRUE(keyboard().release(KEY_A));
    ASSERT_EQ(grabber->ungrab(), 0);
    ASSERT_TRUE(keyboard().stroke(KEY_B));

    EXPECT_EQ(other->read(4, patiently()), keyStroke(KEY_B));
    EXPECT_TRUE(other->isKeyDown(KEY_A));
    auto fresh = openReader();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isKeyDown(KEY_A));
}

// The child opens the node itself, grabs it, says so, then passes on the events it reads until
// it is killed.
int grabAndReport(const std::string& node, ParentChannel& parent) {
    std::string error;
    auto reader = EventNode::open(node, error);
    if (!reader) {
        parent.send("cannot open: " + error);
        return 1;
    }
    if (const int grabbed = reader->grab(); grabbed != 0) {
        parent.send(std::string("cannot grab: ") + std::strerror(-grabbed));
        return 1;
    }
    parent.send("grabbed");
    while (true) {
        for (const InputEvent& event : reader->read(1, patiently())) {
            if (!parent.send(describe(event))) {
                return 1;
            }
        }
    }
}

std::vector<std::string> described(const Events& events) {
    std::vector<std::string> lines;
    for (const InputEvent& event : events) {
        lines.push_back(describe(event));
    }
    return lines;
}

// A program that dies holding a grab (killed, crashed) must not take the keyboard with it: the
// kernel closes the dead process's files, and the grab goes with its file.
TEST_F(EvdevGrabTest, TheGrabOfAKilledProcessIsReleased) {
    auto other = openReader();
    ASSERT_NE(other, nullptr);
    std::string error;
    const std::string node = keyboard().node();
    auto child = ChildProcess::spawn(
        [&node](ParentChannel& parent) { return grabAndReport(node, parent); }, error);
    ASSERT_NE(child, nullptr) << error;
    ASSERT_EQ(child->readLine(patiently()), "grabbed");

    ASSERT_TRUE(keyboard().stroke(KEY_A));
    std::vector<std::string> childGot;
    for (std::size_t i = 0; i < 4; ++i) {
        childGot.push_back(child->readLine(patiently()).value_or("(nothing)"));
    }
    EXPECT_EQ(childGot, described(keyStroke(KEY_A)));
    EXPECT_EQ(other->pending(), Events{});
    EXPECT_EQ(other->grab(), -EBUSY);

    ASSERT_TRUE(child->kill(SIGKILL));
    const int status = child->wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;

    ASSERT_TRUE(keyboard().stroke(KEY_B));
    EXPECT_EQ(other->read(4, patiently()), keyStroke(KEY_B));
    EXPECT_EQ(other->grab(), 0);
}

} // namespace
} // namespace velmora::kerneltest
