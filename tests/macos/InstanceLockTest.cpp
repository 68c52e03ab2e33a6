// Of launches that start at the same moment, exactly one holds the instance lock.
#include "platform/macos/InstanceLock.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmora::test {
namespace {

using platform::mac::InstanceLock;

// Each launch waits until the starting pipe closes, tries the lock, reports, and keeps what it
// got until the ending pipe closes: nobody lets go before everyone has tried.
TEST(InstanceLockTest, OfSimultaneousLaunchesExactlyOneHoldsTheLock) {
    TempDir home;
    const auto lockFile = home / "com.user.Velmora/instance.lock";
    constexpr int launches = 8;
    int start[2];
    int results[2];
    int end[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(end), 0);

    std::vector<pid_t> children;
    for (int i = 0; i < launches; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            ::close(end[1]);
            char byte = 0;
            (void)::read(start[0], &byte, 1); // returns at end of file: the start
            InstanceLock lock(lockFile);
            const char state = static_cast<char>('0' + static_cast<int>(lock.acquire()));
            (void)::write(results[1], &state, 1);
            (void)::read(end[0], &byte, 1);
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // go
    std::string states;
    for (int i = 0; i < launches; ++i) {
        char state = 0;
        ASSERT_EQ(::read(results[0], &state, 1), 1);
        states += state;
    }
    ::close(end[1]);
    for (const pid_t child : children) {
        ::waitpid(child, nullptr, 0);
    }
    ::close(end[0]);
    ::close(results[0]);
    ::close(results[1]);

    const auto held = static_cast<char>('0' + static_cast<int>(InstanceLock::State::held));
    const auto elsewhere =
        static_cast<char>('0' + static_cast<int>(InstanceLock::State::heldElsewhere));
    EXPECT_EQ(std::count(states.begin(), states.end(), held), 1) << states;
    EXPECT_EQ(std::count(states.begin(), states.end(), elsewhere), launches - 1) << states;
}

TEST(InstanceLockTest, LockIsFreeAgainOnceItsHolderEnds) {
    TempDir home;
    const auto lockFile = home / "com.user.Velmora/instance.lock";
    {
        InstanceLock first(lockFile);
        ASSERT_EQ(first.acquire(), InstanceLock::State::held);
        EXPECT_EQ(first.acquire(), InstanceLock::State::held); // asking again changes nothing
        EXPECT_EQ(InstanceLock(lockFile).acquire(), InstanceLock::State::heldElsewhere);
    }
    EXPECT_EQ(InstanceLock(lockFile).acquire(), InstanceLock::State::held);
}

} // namespace
} // namespace velmora::test
