#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/ReadableWatches.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora::platform {

// The queues of a program without Qt (velmora-sim --devices): a main loop on poll() that wakes
// for work queued from any thread and for watched descriptors, and one serial background thread.
// Nothing in it waits on a timer.
class PollDispatch : public Dispatch {
public:
    PollDispatch();
    // Runs the background work already queued, then ends the thread.
    ~PollDispatch() override;
    PollDispatch(const PollDispatch&) = delete;
    PollDispatch& operator=(const PollDispatch&) = delete;

    void mainAsync(Work work) override;
    void backgroundAsync(Work work) override;
    Subscription watchReadable(int fd, Work onReadable) override;
    void waitForBackground() override;

    // The main loop, on the calling thread, until quit().
    void run();
    // Runs the main-queue work queued so far and what it queues, without waiting.
    void runPending();
    // From any thread; the loop ends once the work it runs now is done.
    void quit();

private:
    void wake() const;
    void drainWake() const;
    void background();

    int m_wake[2] = {-1, -1};
    ReadableWatches m_watches;
    Subscription m_wakeWatch;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_main;
    std::deque<Work> m_background;
    bool m_busy = false;
    bool m_quit = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace velmora::platform
