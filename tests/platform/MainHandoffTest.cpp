// The device reader's handoff to the main thread: events in order without the reader waiting,
// the moment the oldest is due, events taken back, and answers that come too late.
#include "platform/linux/MainHandoff.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace velmora::devices {
namespace {

using namespace std::chrono_literals;

Handed keyDown(std::int64_t code) {
    Handed item;
    item.event.type = platform::eventType::keyDown;
    item.event.keyCode = code;
    return item;
}

bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

std::vector<std::int64_t> codes(const std::vector<Handed>& items) {
    std::vector<std::int64_t> list;
    for (const Handed& item : items) {
        list.push_back(item.event.keyCode);
    }
    return list;
}

TEST(MainHandoffTest, EventsReachTheMainThreadInOrderAndEachIsAnsweredOnce) {
    MainHandoff handoff;
    EXPECT_FALSE(readable(handoff.fd()));
    for (const int code : {11, 12, 13}) {
        ASSERT_TRUE(handoff.push(keyDown(code)));
    }
    EXPECT_TRUE(readable(handoff.fd())) << "the main thread is woken";
    EXPECT_FALSE(handoff.isIdle());
    std::vector<std::int64_t> processed;
    std::vector<std::int64_t> committed;
    handoff.serve([&](const Handed& item) { processed.push_back(item.event.keyCode); },
                  [&](const Handed& item, bool current) {
                      EXPECT_TRUE(current);
                      committed.push_back(item.event.keyCode);
                  });
    EXPECT_EQ(processed, (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(committed, processed);
    EXPECT_TRUE(handoff.isIdle());
    EXPECT_FALSE(readable(handoff.fd()));
    int calls = 0;
    handoff.serve([&](const Handed&) { ++calls; }, [&](const Handed&, bool) { ++calls; });
    EXPECT_EQ(calls, 0) << "nothing waits: nothing to serve";
}

TEST(MainHandoffTest, TheOldestEventSetsWhenTheMainThreadIsLate) {
    MainHandoff handoff;
    EXPECT_EQ(handoff.dueAt(1s), std::nullopt);
    ASSERT_TRUE(handoff.push(keyDown(11)));
    EXPECT_LE(handoff.dueAt(0ms), MainHandoff::Clock::now());
    EXPECT_GT(handoff.dueAt(1h), MainHandoff::Clock::now());
    handoff.serve([](const Handed&) {}, [](const Handed&, bool) {});
    EXPECT_EQ(handoff.dueAt(1s), std::nullopt);
}

TEST(MainHandoffTest, EventsTakenBackAreNotServed) {
    MainHandoff handoff;
    ASSERT_TRUE(handoff.push(keyDown(11)));
    ASSERT_TRUE(handoff.push(keyDown(12)));
    EXPECT_EQ(codes(handoff.takeBack()), (std::vector<std::int64_t>{11, 12}));
    EXPECT_TRUE(handoff.isIdle());
    int calls = 0;
    handoff.serve([&](const Handed&) { ++calls; }, [&](const Handed&, bool) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(MainHandoffTest, AnAnswerToAnEventTakenBackMeanwhileIsNotCurrent) {
    MainHandoff handoff;
    ASSERT_TRUE(handoff.push(keyDown(11)));
    ASSERT_TRUE(handoff.push(keyDown(12)));
    std::vector<Handed> takenBack;
    std::vector<bool> current;
    handoff.serve(
        [&](const Handed&) {
            // The taps take longer than the reader waits: it takes back both meanwhile.
            takenBack = handoff.takeBack();
        },
        [&](const Handed&, bool isCurrent) { current.push_back(isCurrent); });
    EXPECT_EQ(codes(takenBack), (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(current, std::vector<bool>{false}) << "and the second is not served at all";
}

TEST(MainHandoffTest, ClosedItTakesNothingAndKeepsNothing) {
    MainHandoff handoff;
    ASSERT_TRUE(handoff.push(keyDown(11)));
    handoff.close();
    EXPECT_TRUE(handoff.isIdle());
    EXPECT_FALSE(handoff.push(keyDown(12)));
    EXPECT_TRUE(handoff.takeBack().empty());
}

} // namespace
} // namespace velmora::devices
