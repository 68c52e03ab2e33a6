/*
 * Pins down the order and the shutdown of SerialQueue: items run one at a time, as queued, off the
 * caller's thread, and destroying the queue first finishes its work. The items write to locals
 * declared outside the queue's scope, which therefore outlive it.
 */
#include "platform/posix/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <numeric>
#include <thread>
#include <vector>

namespace velmora::platform {
namespace {

TEST(SerialQueueTest, RunsItsWorkInOrderOneAtATimeOnItsOwnThread) {
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> onCaller = false;
    const auto caller = std::this_thread::get_id();
    {
        SerialQueue queue;
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                // `running` exceeds 1 only if another item has started and not yet reached its
                // decrement.
                overlapped = overlapped || ++running > 1;
                onCaller = onCaller || std::this_thread::get_id() == caller;
                // A plain vector is enough, as the items never overlap; the caller reads it only
                // after waitUntilIdle().
                order.push_back(i);
                --running;
            });
        }
        queue.waitUntilIdle();
        EXPECT_EQ(order.size(), 100u);
    }
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

TEST(SerialQueueTest, GoingAwayRunsWhatIsQueuedAndWhatThatQueues) {
    std::vector<int> ran;
    {
        SerialQueue queue;
        // The first item holds the queue until the second is queued: what the first queues then
        // comes after it, whichever thread the scheduler runs first.
        std::latch secondQueued(1);
        queue.async([&] {
            secondQueued.wait();
            ran.push_back(1);
            queue.async([&] { ran.push_back(3); });
        });
        queue.async([&] { ran.push_back(2); });
        secondQueued.count_down();
    }
    // Item 3 is queued by item 1, possibly when the destructor is already waiting, and still runs.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace velmora::platform
