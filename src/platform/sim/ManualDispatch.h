#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/ReadableWatches.h"
#include "platform/posix/TimerList.h"
#include "platform/sim/VirtualClock.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace velmora::platform {

// Queues work until its owner drains it, on the draining thread. Lets tests and the headless
// simulator decide exactly when queued work lands. Time is virtual: delayed work runs only in
// advance(), each item at its due time on clock().
class ManualDispatch : public Dispatch {
public:
    void mainAsync(Work work) override;
    void backgroundAsync(Work work) override;
    // Watched descriptors are polled (without waiting) each time the main queue is drained.
    Subscription watchReadable(int fd, Work onReadable) override;
    // Runs the background work queued so far on the calling thread.
    void waitForBackground() override { drainBackground(); }
    DelayedWork after(std::chrono::milliseconds delay, Work work) override;

    // Each runs the work queued so far and whatever that work queues on the same queue.
    std::size_t drainMain();
    std::size_t drainBackground();
    // Alternates until both queues are empty; returns the number of items run.
    std::size_t drainAll();

    // Lets `time` pass: each delayed item that falls due runs in order of due time with the
    // clock set to its due time, and the main queue is drained after each (what it queued
    // lands before the next one is due). Returns the number of delayed items run.
    std::size_t advance(std::chrono::nanoseconds time);
    const VirtualClock& clock() const { return m_clock; }

    std::size_t pendingMain() const;
    std::size_t pendingBackground() const;

private:
    std::size_t drain(std::deque<Work>& queue);

    mutable std::mutex m_mutex;
    std::deque<Work> m_main;
    std::deque<Work> m_background;
    ReadableWatches m_watches;
    VirtualClock m_clock;
    TimerList m_timers;
};

} // namespace velmora::platform
