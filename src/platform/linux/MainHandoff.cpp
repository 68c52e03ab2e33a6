#include "platform/linux/MainHandoff.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace velmora::devices {

MainHandoff::MainHandoff()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MainHandoff::~MainHandoff() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

MainHandoff::Outcome MainHandoff::deliver(const platform::KeyEventRecord& event,
                                          std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    if (m_closed) {
        return Outcome::closed;
    }
    ++m_ticket;
    m_waiting = event;
    m_taken = false;
    m_isAnswered = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
    const bool done = m_answered.wait_for(lock, bound, [this] { return m_isAnswered || m_closed; });
    m_waiting.reset();
    ++m_ticket; // an answer still on its way belongs to no waiting event
    if (m_closed) {
        return Outcome::closed;
    }
    return done ? Outcome::answered : Outcome::timedOut;
}

void MainHandoff::close() {
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_answered.notify_all();
}

void MainHandoff::serve(const std::function<void(const platform::KeyEventRecord&)>& process,
                        const std::function<void(bool current)>& commit) {
    drainFd();
    platform::KeyEventRecord event;
    std::uint64_t ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_waiting || m_taken) {
            return;
        }
        m_taken = true;
        event = *m_waiting;
        ticket = m_ticket;
    }
    process(event);
    {
        const std::lock_guard lock(m_mutex);
        const bool current = ticket == m_ticket && !m_closed;
        commit(current);
        if (current) {
            m_isAnswered = true;
        }
    }
    m_answered.notify_all();
}

void MainHandoff::drainFd() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(m_fd, &count, sizeof count);
}

} // namespace velmora::devices
