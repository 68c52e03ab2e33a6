#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/ReadableWatches.h"
#include "platform/posix/TimerList.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora::platform {

// The queues of a program without Qt (velmora-sim --devices): a main loop on poll() that wakes
// for work queued from any thread and for watched descriptors, and one serial background thread.
// Delayed work is a list of due times on the steady clock: the loop's wait ends when the
// earliest is due, and with nothing due it waits without a time-out.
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
    // From any thread; the work runs on the main loop.
    DelayedWork after(std::chrono::milliseconds delay, Work work) override;

    // The main loop, on the calling thread, until quit().
    void run();
    // Runs the main-queue work queued so far and what it queues, and the delayed work due by
    // now, without waiting.
    void runPending();
    // From any thread; the loop ends once the work it runs now is done.
    void quit();
    // How long the loop's next wait may last in milliseconds, -1 (no limit) when nothing is due.
    int waitMilliseconds() const;

private:
    void wake() const;
    void drainWake() const;
    void background();

    int m_wake[2] = {-1, -1};
    ReadableWatches m_watches;
    TimerList m_timers;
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
