#pragma once

#include "EventNode.h"
#include "FakeKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora::kerneltest {

// A test with a fake keyboard of its own, named after the test so that no two tests' devices
// are mistaken for each other, and a way to open more readers of it.
class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_keyboard = FakeKeyboard::create({.name = deviceName("")}, error);
        ASSERT_NE(m_keyboard, nullptr) << error;
    }

    FakeKeyboard& keyboard() { return *m_keyboard; }
    void unplug() { m_keyboard.reset(); }

    // A new reader of the keyboard's node; null (and a failure) when it cannot be opened.
    std::unique_ptr<EventNode> openReader() {
        std::string error;
        auto reader = EventNode::open(m_keyboard->node(), error);
        EXPECT_NE(reader, nullptr) << error;
        return reader;
    }

    // The test's name with a suffix, cut to what uinput takes.
    static std::string deviceName(const std::string& suffix) {
        const std::string name = std::string("Velmora ") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 suffix;
        return name.substr(0, 79);
    }

private:
    std::unique_ptr<FakeKeyboard> m_keyboard;
};

} // namespace velmora::kerneltest
