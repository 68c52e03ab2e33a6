#pragma once

#include "platform/DelayedWork.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::platform {

// Work due at points of some monotonic time, for a dispatcher without timers of its own: it
// asks nextDue() for how long it may wait and runs what fell due. Entries due at the same time
// run in the order they were added. Safe to use from several threads; the work runs on the
// thread that runs the list, outside its lock, so it may add or cancel entries.
class TimerList {
public:
    using Work = std::function<void()>;
    using Time = std::chrono::nanoseconds;

    // The entry ends with the handle; the handle may outlive this list.
    [[nodiscard]] DelayedWork add(Time due, Work work);

    std::optional<Time> nextDue() const;
    // Runs the earliest entry due by `now`; false when none is.
    bool runNext(Time now);
    // Runs every entry due by `now`, including those that earlier ones add; returns how many.
    std::size_t runDue(Time now);

private:
    struct Entry {
        Time due;
        std::uint64_t id; // the order added: breaks ties
        Work work;
    };
    struct State {
        mutable std::mutex mutex;
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace velmora::platform
