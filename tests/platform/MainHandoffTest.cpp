// The device reader's handoff to the main thread: an answer in time, a time-out, an answer that
// comes too late, and the end.
#include "platform/linux/MainHandoff.h"

#include <gtest/gtest.h>

#include <future>
#include <poll.h>
#include <thread>

namespace velmora::devices {
namespace {

using namespace std::chrono_literals;
using Outcome = MainHandoff::Outcome;

platform::KeyEventRecord keyDown(std::int64_t code) {
    platform::KeyEventRecord event;
    event.type = platform::eventType::keyDown;
    event.keyCode = code;
    return event;
}

bool waitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 10'000) == 1;
}

TEST(MainHandoffTest, TheMainThreadAnswersWhileTheReaderWaits) {
    MainHandoff handoff;
    auto reader = std::async(std::launch::async,
                             [&] { return handoff.deliver(keyDown(11), std::chrono::hours(1)); });
    ASSERT_TRUE(waitReadable(handoff.fd()));
    std::vector<std::int64_t> processed;
    bool committed = false;
    handoff.serve(
        [&](const platform::KeyEventRecord& event) { processed.push_back(event.keyCode); },
        [&](bool current) { committed = current; });
    EXPECT_EQ(reader.get(), Outcome::answered);
    EXPECT_EQ(processed, (std::vector<std::int64_t>{11}));
    EXPECT_TRUE(committed);
}

TEST(MainHandoffTest, NothingWaitingMeansNothingToServe) {
    MainHandoff handoff;
    int calls = 0;
    handoff.serve([&](const platform::KeyEventRecord&) { ++calls; }, [&](bool) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(MainHandoffTest, AMainThreadThatNeverComesLetsTheReaderGoOn) {
    MainHandoff handoff;
    EXPECT_EQ(handoff.deliver(keyDown(11), 1ms), Outcome::timedOut);
    // The event it gave up on is not served afterwards: the reader has passed it itself.
    int calls = 0;
    handoff.serve([&](const platform::KeyEventRecord&) { ++calls; }, [&](bool) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(MainHandoffTest, AnAnswerThatComesTooLateIsNotCommitted) {
    MainHandoff handoff;
    std::promise<void> readerGaveUp;
    std::thread reader([&] {
        // Waits until the main thread has taken the event, then gives up on it.
        EXPECT_EQ(handoff.deliver(keyDown(11), 50ms), Outcome::timedOut);
        readerGaveUp.set_value();
    });
    ASSERT_TRUE(waitReadable(handoff.fd()));
    std::optional<bool> committed;
    handoff.serve(
        [&](const platform::KeyEventRecord&) {
            readerGaveUp.get_future().wait(); // the taps take longer than the reader waits
        },
        [&](bool current) { committed = current; });
    reader.join();
    EXPECT_EQ(committed, false);
}

TEST(MainHandoffTest, ClosingEndsAWaitAndEveryLaterOne) {
    MainHandoff handoff;
    auto reader = std::async(std::launch::async,
                             [&] { return handoff.deliver(keyDown(11), std::chrono::hours(1)); });
    ASSERT_TRUE(waitReadable(handoff.fd()));
    handoff.close();
    EXPECT_EQ(reader.get(), Outcome::closed);
    EXPECT_EQ(handoff.deliver(keyDown(12), std::chrono::hours(1)), Outcome::closed);
}

} // namespace
} // namespace velmora::devices
