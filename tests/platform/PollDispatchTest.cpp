// The queues of the programs without Qt: a main loop on poll() and a serial background thread.
#include "platform/posix/PollDispatch.h"

#include "platform/posix/Pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace velmora::platform {
namespace {

TEST(PollDispatchTest, WorkFromAnotherThreadWakesTheLoopAndRunsOnIt) {
    PollDispatch dispatch;
    std::thread::id ranOn;
    std::thread other([&] {
        dispatch.mainAsync([&] {
            ranOn = std::this_thread::get_id();
            dispatch.quit();
        });
    });
    dispatch.run();
    other.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(PollDispatchTest, AReadableDescriptorWakesTheLoopUntilItsWatchEnds) {
    PollDispatch dispatch;
    int ends[2];
    ASSERT_TRUE(openPipe(ends, true));
    std::atomic<int> woken = 0;
    Subscription watch = dispatch.watchReadable(ends[0], [&] {
        char byte;
        while (::read(ends[0], &byte, 1) > 0) {
        }
        if (++woken == 2) {
            dispatch.quit();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < 2; ++i) {
            const char byte = 1;
            ASSERT_EQ(::write(ends[1], &byte, 1), 1);
            // The next byte only once the first has been read: two wakes, not one.
            while (woken == i) {
                std::this_thread::yield();
            }
        }
    });
    dispatch.run();
    writer.join();
    EXPECT_EQ(woken, 2);

    watch.reset();
    const char byte = 1;
    ASSERT_EQ(::write(ends[1], &byte, 1), 1);
    dispatch.mainAsync([&] { dispatch.quit(); });
    dispatch.run();
    EXPECT_EQ(woken, 2) << "an ended watch runs no more";
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(PollDispatchTest, RunPendingRunsWhatIsQueuedAndWhatThatQueuesWithoutWaiting) {
    PollDispatch dispatch;
    std::vector<int> order;
    dispatch.mainAsync([&] {
        order.push_back(1);
        dispatch.mainAsync([&] { order.push_back(3); });
    });
    dispatch.mainAsync([&] { order.push_back(2); });
    dispatch.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    dispatch.runPending(); // nothing queued: returns at once
}

TEST(PollDispatchTest, BackgroundWorkRunsOneAtATimeInOrder) {
    PollDispatch dispatch;
    std::vector<int> order;
    std::atomic<int> running = 0;
    bool overlapped = false;
    for (int i = 0; i < 20; ++i) {
        dispatch.backgroundAsync([&, i] {
            overlapped = overlapped || running.fetch_add(1) != 0;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    dispatch.waitForBackground();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(PollDispatchTest, DelayedWorkRunsOnceOnTheLoopInOrderOfDueTimeUnlessCancelled) {
    using namespace std::chrono_literals;
    PollDispatch dispatch;
    std::vector<int> order;
    DelayedWork cancelled = dispatch.after(5ms, [&] { order.push_back(-1); });
    const DelayedWork last = dispatch.after(30ms, [&] {
        order.push_back(3);
        dispatch.quit();
    });
    const DelayedWork first = dispatch.after(10ms, [&] { order.push_back(1); });
    const DelayedWork second = dispatch.after(20ms, [&] { order.push_back(2); });
    cancelled.cancel();
    dispatch.run();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    dispatch.mainAsync([&] { dispatch.quit(); });
    dispatch.run();
    EXPECT_EQ(order.size(), 3U) << "each runs once";
}

TEST(PollDispatchTest, TheLoopWaitsWithoutALimitWhenNothingIsDue) {
    using namespace std::chrono_literals;
    PollDispatch dispatch;
    EXPECT_EQ(dispatch.waitMilliseconds(), -1);
    {
        const DelayedWork far = dispatch.after(1h, [] {});
        EXPECT_GT(dispatch.waitMilliseconds(), 0);
        const DelayedWork now = dispatch.after(0ms, [] {});
        EXPECT_EQ(dispatch.waitMilliseconds(), 0);
    }
    EXPECT_EQ(dispatch.waitMilliseconds(), -1) << "cancelled work leaves no wake-up behind";
    bool ran = false;
    const DelayedWork due = dispatch.after(0ms, [&] { ran = true; });
    dispatch.runPending();
    EXPECT_TRUE(ran);
    EXPECT_EQ(dispatch.waitMilliseconds(), -1);
}

} // namespace
} // namespace velmora::platform
