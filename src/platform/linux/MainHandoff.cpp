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

bool MainHandoff::push(const Handed& item) {
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            return false;
        }
        wasEmpty = m_waiting.empty();
        m_waiting.push_back({m_nextTicket++, item, Clock::now()});
    }
    if (wasEmpty) { // the main thread takes everything waiting once woken
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
    }
    return true;
}

bool MainHandoff::isIdle() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting.empty();
}

std::optional<MainHandoff::Clock::time_point>
MainHandoff::dueAt(std::chrono::milliseconds bound) const {
    const std::lock_guard lock(m_mutex);
    if (m_waiting.empty()) {
        return std::nullopt;
    }
    return m_waiting.front().since + bound;
}

std::vector<Handed> MainHandoff::takeBack() {
    std::vector<Handed> items;
    const std::lock_guard lock(m_mutex);
    for (const Waiting& waiting : m_waiting) {
        items.push_back(waiting.item);
    }
    m_waiting.clear();
    return items;
}

void MainHandoff::close() {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_waiting.clear();
}

void MainHandoff::reopen() {
    const std::lock_guard lock(m_mutex);
    m_closed = false;
    m_waiting.clear();
}

void MainHandoff::serve(const std::function<void(const Handed&)>& process,
                        const std::function<void(const Handed&, bool current)>& commit) {
    drainFd();
    for (;;) {
        Handed item;
        std::uint64_t ticket = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_waiting.empty() || m_waiting.front().taken) {
                return; // nothing, or another serve further up the stack has it
            }
            m_waiting.front().taken = true;
            item = m_waiting.front().item;
            ticket = m_waiting.front().ticket;
        }
        process(item);
        const std::lock_guard lock(m_mutex);
        const bool current = !m_waiting.empty() && m_waiting.front().ticket == ticket;
        commit(item, current);
        if (current) {
            m_waiting.pop_front();
        }
    }
}

void MainHandoff::drainFd() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(m_fd, &count, sizeof count);
}

} // namespace velmora::devices
