// Delayed work on the queues with virtual time (the manual queues of tests and the simulator,
// the threaded test queues) and the timer list the loops without timers of their own share.
#include "ThreadedDispatch.h"
#include "platform/posix/TimerList.h"
#include "platform/sim/ManualDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using namespace std::chrono_literals;

TEST(TimerListTest, RunsWhatIsDueByNowInOrderOfDueTimeTiesInTheOrderAdded) {
    TimerList timers;
    std::string order;
    std::vector<DelayedWork> handles;
    handles.push_back(timers.add(30ns, [&] { order += 'a'; }));
    handles.push_back(timers.add(10ns, [&] { order += 'b'; }));
    handles.push_back(timers.add(20ns, [&] { order += 'c'; }));
    handles.push_back(timers.add(20ns, [&] { order += 'd'; }));
    handles.push_back(timers.add(10ns, [&] { order += 'e'; }));
    EXPECT_EQ(timers.nextDue(), 10ns);
    EXPECT_EQ(timers.runDue(9ns), 0U);
    EXPECT_EQ(timers.runDue(20ns), 4U);
    EXPECT_EQ(order, "becd");
    EXPECT_EQ(timers.nextDue(), 30ns);
    handles.clear(); // every handle goes: the one left never runs
    EXPECT_EQ(timers.nextDue(), std::nullopt);
    EXPECT_EQ(timers.runDue(100ns), 0U);
    EXPECT_EQ(order, "becd");
}

TEST(TimerListTest, WorkMayAddAndCancelEntriesAndAHandleMayOutliveTheList) {
    DelayedWork outliving;
    {
        TimerList timers;
        std::string order;
        DelayedWork second;
        DelayedWork added;
        DelayedWork first = timers.add(1ns, [&] {
            order += '1';
            second.cancel();
            added = timers.add(1ns, [&] { order += '3'; }); // due already: runs in this pass
        });
        second = timers.add(2ns, [&] { order += '2'; });
        EXPECT_EQ(timers.runDue(5ns), 2U);
        EXPECT_EQ(order, "13");
        outliving = timers.add(9ns, [] { FAIL() << "the list went"; });
    }
    outliving.cancel(); // its list is gone: nothing to do, nothing touched
}

// The virtual-time queues, each behind the same few calls.
struct ManualQueues {
    ManualDispatch dispatch;
    std::size_t advance(std::chrono::nanoseconds time) { return dispatch.advance(time); }
    std::chrono::nanoseconds now() const { return dispatch.clock().now(); }
};
struct ThreadedQueues {
    test::ThreadedDispatch dispatch;
    std::size_t advance(std::chrono::nanoseconds time) { return dispatch.advance(time); }
    std::chrono::nanoseconds now() const { return dispatch.clock().now(); }
};

template <typename Queues> class VirtualTimeDispatchTest : public ::testing::Test {
protected:
    Queues queues;
};
using VirtualTimeQueues = ::testing::Types<ManualQueues, ThreadedQueues>;
TYPED_TEST_SUITE(VirtualTimeDispatchTest, VirtualTimeQueues);

TYPED_TEST(VirtualTimeDispatchTest, RunsOnceAtItsDueTimeInOrderTiesInTheOrderAsked) {
    auto& queues = this->queues;
    std::vector<std::pair<char, std::chrono::nanoseconds>> ran;
    auto note = [&](char name) { return [&, name] { ran.emplace_back(name, queues.now()); }; };
    const DelayedWork a = queues.dispatch.after(30ms, note('a'));
    const DelayedWork b = queues.dispatch.after(10ms, note('b'));
    const DelayedWork c = queues.dispatch.after(20ms, note('c'));
    const DelayedWork d = queues.dispatch.after(20ms, note('d'));

    EXPECT_EQ(queues.advance(9ms), 0U);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queues.advance(21ms), 4U);
    using P = std::pair<char, std::chrono::nanoseconds>;
    EXPECT_EQ(ran, (std::vector<P>{{'b', 10ms}, {'c', 20ms}, {'d', 20ms}, {'a', 30ms}}));
    EXPECT_EQ(queues.now(), 30ms);
    EXPECT_EQ(queues.advance(1s), 0U) << "each runs once";
    EXPECT_EQ(queues.now(), 1030ms);
}

TYPED_TEST(VirtualTimeDispatchTest,
           DelaysCountFromWhenAskedAndWhatTheWorkQueuesLandsBeforeTheNext) {
    auto& queues = this->queues;
    std::string order;
    DelayedWork later;
    const DelayedWork first = queues.dispatch.after(10ms, [&] {
        order += '1';
        queues.dispatch.mainAsync([&] { order += 'q'; });
        later = queues.dispatch.after(5ms, [&] {
            order += '3';
            EXPECT_EQ(queues.now(), 15ms);
        });
    });
    const DelayedWork second = queues.dispatch.after(12ms, [&] { order += '2'; });
    EXPECT_EQ(queues.advance(20ms), 3U);
    EXPECT_EQ(order, "1q23");
}

TYPED_TEST(VirtualTimeDispatchTest, AGoneHandleOrOwnerMeansTheWorkNeverRuns) {
    auto& queues = this->queues;
    struct Owner {
        std::string* order;
        DelayedWork pending;
    };
    std::string order;
    auto owner = std::make_unique<Owner>(Owner{&order, {}});
    owner->pending = queues.dispatch.after(10ms, [o = owner.get()] { *o->order += "owner"; });
    DelayedWork cancelled = queues.dispatch.after(10ms, [&] { order += "cancelled"; });
    DelayedWork kept = queues.dispatch.after(10ms, [&] { order += "kept"; });
    DelayedWork moved = queues.dispatch.after(10ms, [&] { order += "+moved"; });
    DelayedWork into = std::move(moved);

    owner.reset();
    cancelled.cancel();
    EXPECT_EQ(queues.advance(10ms), 2U);
    EXPECT_EQ(order, "kept+moved");
}

TEST(ManualDispatchTest, ADelayedHandleMayOutliveItsQueues) {
    DelayedWork handle;
    {
        ManualDispatch dispatch;
        handle = dispatch.after(1ms, [] { FAIL() << "the queues went"; });
    }
    handle.cancel();
}

} // namespace
} // namespace velmora::platform
