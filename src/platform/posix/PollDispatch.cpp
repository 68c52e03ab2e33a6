#include "platform/posix/PollDispatch.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::chrono::nanoseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

PollDispatch::PollDispatch()
    : m_worker([this] { background(); }) {
    // pipe2 is not on every POSIX system: the flags are set one by one.
    if (::pipe(m_wake) == 0) {
        for (const int fd : m_wake) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    // Drained only when it woke the loop: on the path of every key, a read that finds nothing
    // is a system call too many.
    m_wakeWatch = m_watches.add(m_wake[0], [this] { drainWake(); });
}

PollDispatch::~PollDispatch() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
    m_wakeWatch.reset();
    for (const int fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PollDispatch::mainAsync(Work work) {
    {
        const std::lock_guard lock(m_mutex);
        m_main.push_back(std::move(work));
    }
    wake();
}

void PollDispatch::backgroundAsync(Work work) {
    {
        const std::lock_guard lock(m_mutex);
        m_background.push_back(std::move(work));
    }
    m_changed.notify_all();
}

Subscription PollDispatch::watchReadable(int fd, Work onReadable) {
    Subscription watch = m_watches.add(fd, std::move(onReadable));
    wake(); // a loop in its wait takes the new descriptor into the next one
    return watch;
}

void PollDispatch::waitForBackground() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_background.empty() && !m_busy; });
}

DelayedWork PollDispatch::after(std::chrono::milliseconds delay, Work work) {
    DelayedWork handle = m_timers.add(steadyNow() + delay, std::move(work));
    wake(); // a loop in its wait shortens it to the new due time
    return handle;
}

int PollDispatch::waitMilliseconds() const {
    const auto due = m_timers.nextDue();
    if (!due) {
        return -1;
    }
    // Rounded up: a wait that ends just before the due time would find nothing to run.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - steadyNow()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void PollDispatch::run() {
    for (;;) {
        runPending();
        {
            const std::lock_guard lock(m_mutex);
            if (m_quit) {
                m_quit = false;
                return;
            }
        }
        m_watches.waitAndRunReady(waitMilliseconds());
    }
}

void PollDispatch::runPending() {
    m_timers.runDue(steadyNow());
    for (;;) {
        Work work;
        {
            const std::lock_guard lock(m_mutex);
            if (m_main.empty()) {
                return;
            }
            work = std::move(m_main.front());
            m_main.pop_front();
        }
        work();
    }
}

void PollDispatch::quit() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wake();
}

void PollDispatch::wake() const {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
}

void PollDispatch::drainWake() const {
    char bytes[64];
    while (::read(m_wake[0], bytes, sizeof bytes) > 0) {
    }
}

void PollDispatch::background() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_background.empty(); });
            if (m_background.empty()) {
                return;
            }
            work = std::move(m_background.front());
            m_background.pop_front();
            m_busy = true;
        }
        work();
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

} // namespace velmora::platform
