#pragma once

#include "FakeMac.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::test {

// Every test starts on a fresh platform and ends by checking that the adapters released what
// they made, and nothing more. The adapters go first: a test keeps them in members that
// releaseAdapters() resets.
class MacFixture : public ::testing::Test {
protected:
    void SetUp() override { fakemac::endWorld(); }
    void TearDown() override {
        releaseAdapters();
        const fakemac::Ending ending = fakemac::endWorld();
        EXPECT_EQ(ending.leaked, 0u) << "Core Foundation objects left unreleased";
        EXPECT_THAT(ending.misuses, ::testing::IsEmpty());
    }
    virtual void releaseAdapters() {}
};

} // namespace velmora::test
