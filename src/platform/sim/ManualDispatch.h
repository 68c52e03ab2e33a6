#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/ReadableWatches.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace velmora::platform {

// Queues work until its owner drains it, on the draining thread. Lets tests and the headless
// simulator decide exactly when queued work lands.
class ManualDispatch : public Dispatch {
public:
    void mainAsync(Work work) override;
    void backgroundAsync(Work work) override;
    // Watched descriptors are polled (without waiting) each time the main queue is drained.
    Subscription watchReadable(int fd, Work onReadable) override;
    // Runs the background work queued so far on the calling thread.
    void waitForBackground() override { drainBackground(); }

    // Each runs the work queued so far and whatever that work queues on the same queue.
    std::size_t drainMain();
    std::size_t drainBackground();
    // Alternates until both queues are empty; returns the number of items run.
    std::size_t drainAll();

    std::size_t pendingMain() const;
    std::size_t pendingBackground() const;

private:
    std::size_t drain(std::deque<Work>& queue);

    mutable std::mutex m_mutex;
    std::deque<Work> m_main;
    std::deque<Work> m_background;
    ReadableWatches m_watches;
};

} // namespace velmora::platform
