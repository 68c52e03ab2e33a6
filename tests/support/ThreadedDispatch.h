#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/ReadableWatches.h"
#include "platform/posix/TimerList.h"
#include "platform/sim/VirtualClock.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora::test {

// A real serial background thread, and a main queue that the test thread drains: the threads
// of the program, for tests that must show the store is safe across them. Time is virtual, as
// in the manual queues: delayed work runs on the test thread in advance().
class ThreadedDispatch : public platform::Dispatch {
public:
    ThreadedDispatch()
        : m_worker([this] { work(); }) {}
    ~ThreadedDispatch() override {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    void mainAsync(Work work) override {
        const std::lock_guard lock(m_mutex);
        m_main.push_back(std::move(work));
        m_wake.notify_all();
    }

    void backgroundAsync(Work work) override {
        const std::lock_guard lock(m_mutex);
        m_background.push_back(std::move(work));
        m_wake.notify_all();
    }

    // Watched descriptors are polled (without waiting) as the test thread settles.
    platform::Subscription watchReadable(int fd, Work onReadable) override {
        return m_watches.add(fd, std::move(onReadable));
    }

    void waitForBackground() override {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_background.empty() && !m_busy; });
    }

    platform::DelayedWork after(std::chrono::milliseconds delay, Work work) override {
        return m_timers.add(m_clock.now() + delay, std::move(work));
    }

    // Lets `time` pass on the calling thread: each delayed item that falls due runs in order,
    // with the clock at its due time, and the queues settle after each.
    std::size_t advance(std::chrono::nanoseconds time) {
        const std::chrono::nanoseconds until = m_clock.now() + time;
        std::size_t ran = 0;
        for (auto due = m_timers.nextDue(); due && *due <= until; due = m_timers.nextDue()) {
            m_clock.advanceTo(*due);
            ran += m_timers.runNext(m_clock.now()) ? 1 : 0;
            settle();
        }
        m_clock.advanceTo(until);
        return ran;
    }
    const platform::VirtualClock& clock() const { return m_clock; }

    // Runs main-queue work on the calling thread until both queues are empty and idle.
    void settle() {
        m_watches.runReady();
        for (;;) {
            Work next;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_main.empty() || idleLocked(); });
                if (m_main.empty()) {
                    return;
                }
                next = std::move(m_main.front());
                m_main.pop_front();
            }
            next();
        }
    }

private:
    bool idleLocked() const { return m_background.empty() && !m_busy && m_main.empty(); }

    void work() {
        for (;;) {
            Work next;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_background.empty(); });
                if (m_background.empty()) {
                    return;
                }
                next = std::move(m_background.front());
                m_background.pop_front();
                m_busy = true;
            }
            next();
            {
                const std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Work> m_main;
    std::deque<Work> m_background;
    bool m_busy = false;
    bool m_stopping = false;
    platform::ReadableWatches m_watches;
    platform::VirtualClock m_clock;
    platform::TimerList m_timers;
    std::thread m_worker;
};

} // namespace velmora::test
