#include "platform/posix/ReadableWatches.h"

#include <algorithm>
#include <poll.h>

namespace velmora::platform {

Subscription ReadableWatches::add(int fd, Work onReadable) {
    const std::lock_guard lock(m_state->mutex);
    const std::uint64_t id = m_state->nextId++;
    m_state->watches.push_back({id, fd, std::make_shared<Work>(std::move(onReadable))});
    return Subscription([weak = std::weak_ptr<State>(m_state), id] {
        if (const auto state = weak.lock()) {
            const std::lock_guard lock(state->mutex);
            std::erase_if(state->watches, [id](const Watch& watch) { return watch.id == id; });
        }
    });
}

bool ReadableWatches::isWatched(std::uint64_t id) const {
    const std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->watches.begin(), m_state->watches.end(),
                       [id](const Watch& watch) { return watch.id == id; });
}

std::size_t ReadableWatches::run(int timeoutMilliseconds) const {
    std::vector<Watch> watches;
    {
        const std::lock_guard lock(m_state->mutex);
        watches = m_state->watches;
    }
    if (watches.empty()) {
        return 0;
    }
    std::vector<pollfd> fds;
    for (const Watch& watch : watches) {
        fds.push_back({watch.fd, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), timeoutMilliseconds) <= 0) {
        return 0;
    }
    std::size_t ran = 0;
    for (std::size_t i = 0; i < watches.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) != 0 && isWatched(watches[i].id)) {
            (*watches[i].work)(); // the copy keeps the work alive should it end its own watch
            ++ran;
        }
    }
    return ran;
}

} // namespace velmora::platform
