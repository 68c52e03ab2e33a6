#include "platform/posix/TimerList.h"

#include <algorithm>

namespace velmora::platform {

namespace {

template <typename Entries> auto earliest(Entries& entries) {
    return std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
}

} // namespace

DelayedWork TimerList::add(Time due, Work work) {
    const std::lock_guard lock(m_state->mutex);
    const std::uint64_t id = m_state->nextId++;
    m_state->entries.push_back({due, id, std::move(work)});
    return DelayedWork([weak = std::weak_ptr<State>(m_state), id] {
        if (const auto state = weak.lock()) {
            const std::lock_guard lock(state->mutex);
            std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
        }
    });
}

std::optional<TimerList::Time> TimerList::nextDue() const {
    const std::lock_guard lock(m_state->mutex);
    if (m_state->entries.empty()) {
        return std::nullopt;
    }
    return earliest(m_state->entries)->due;
}

bool TimerList::runNext(Time now) {
    Work work;
    {
        const std::lock_guard lock(m_state->mutex);
        const auto next = earliest(m_state->entries);
        if (next == m_state->entries.end() || next->due > now) {
            return false;
        }
        work = std::move(next->work);
        m_state->entries.erase(next);
    }
    work();
    return true;
}

std::size_t TimerList::runDue(Time now) {
    std::size_t ran = 0;
    while (runNext(now)) {
        ++ran;
    }
    return ran;
}

} // namespace velmora::platform
