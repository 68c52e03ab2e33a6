#include "platform/sim/ManualDispatch.h"

namespace velmora::platform {

void ManualDispatch::mainAsync(Work work) {
    const std::lock_guard lock(m_mutex);
    m_main.push_back(std::move(work));
}

void ManualDispatch::backgroundAsync(Work work) {
    const std::lock_guard lock(m_mutex);
    m_background.push_back(std::move(work));
}

Subscription ManualDispatch::watchReadable(int fd, Work onReadable) {
    return m_watches.add(fd, std::move(onReadable));
}

DelayedWork ManualDispatch::after(std::chrono::milliseconds delay, Work work) {
    return m_timers.add(m_clock.now() + delay, std::move(work));
}

std::size_t ManualDispatch::advance(std::chrono::nanoseconds time) {
    const std::chrono::nanoseconds until = m_clock.now() + time;
    std::size_t ran = 0;
    for (auto due = m_timers.nextDue(); due && *due <= until; due = m_timers.nextDue()) {
        m_clock.advanceTo(*due);
        if (m_timers.runNext(m_clock.now())) {
            ++ran;
        }
        drainMain();
    }
    m_clock.advanceTo(until);
    return ran;
}

std::size_t ManualDispatch::drain(std::deque<Work>& queue) {
    std::size_t count = 0;
    for (;;) {
        Work work;
        {
            const std::lock_guard lock(m_mutex);
            if (queue.empty()) {
                return count;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
        ++count;
    }
}

std::size_t ManualDispatch::drainMain() {
    const std::size_t woken = m_watches.runReady();
    return woken + drain(m_main);
}

std::size_t ManualDispatch::drainBackground() {
    return drain(m_background);
}

std::size_t ManualDispatch::drainAll() {
    std::size_t total = 0;
    for (;;) {
        const std::size_t ran = drainBackground() + drainMain();
        if (ran == 0) {
            return total;
        }
        total += ran;
    }
}

std::size_t ManualDispatch::pendingMain() const {
    const std::lock_guard lock(m_mutex);
    return m_main.size();
}

std::size_t ManualDispatch::pendingBackground() const {
    const std::lock_guard lock(m_mutex);
    return m_background.size();
}

} // namespace velmora::platform
