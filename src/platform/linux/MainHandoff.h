#pragma once

#include "platform/KeyEventRecord.h"
#include "platform/linux/DeviceInfo.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::devices {

// What the device reader hands the main thread: a model event for the taps, or a key outside
// the model that only has to keep its place among them.
struct Handed {
    platform::KeyEventRecord event;
    std::optional<InputEvent> rawKey;
    KeySource source; // the physical key of a model event
};

// Hands the device reader's events to the main thread in order. The reader does not wait for
// the answers: it goes on reading, and looks at the age of the oldest event not yet answered
// when it next wakes (its own wait ends when that one is due). An event nobody answers in time
// is taken back, with all behind it, and passes on untouched. The main thread learns of waiting
// events through a descriptor its event loop watches, so no event waits on a timer or a poll
// interval.
class MainHandoff {
public:
    using Clock = std::chrono::steady_clock;

    MainHandoff();
    ~MainHandoff();
    MainHandoff(const MainHandoff&) = delete;
    MainHandoff& operator=(const MainHandoff&) = delete;

    // Reader. False once closed.
    bool push(const Handed& item);
    // Nothing waits and nothing is being answered.
    bool isIdle() const;
    // When the oldest event not yet answered will have waited `bound`; none when nothing waits.
    std::optional<Clock::time_point> dueAt(std::chrono::milliseconds bound) const;
    // Every event not yet answered, in order; the main thread's answers to them are dropped.
    std::vector<Handed> takeBack();
    // Ends the handoff: nothing is taken any more, and no answer is kept.
    void close();
    // Takes events again, for a new reader.
    void reopen();

    // Main: readable while events wait.
    int fd() const { return m_fd; }
    // Runs `process` on each waiting event in turn, then `commit` with whether it is still the
    // reader's: only then may its outcome reach the applications. `commit` runs under the
    // handoff's lock, so an event is either answered or taken back, never both.
    void serve(const std::function<void(const Handed&)>& process,
               const std::function<void(const Handed&, bool current)>& commit);

private:
    struct Waiting {
        std::uint64_t ticket;
        Handed item;
        Clock::time_point since;
        bool taken = false;
    };
    void drainFd() const;

    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::deque<Waiting> m_waiting;
    std::uint64_t m_nextTicket = 1;
    bool m_closed = false;
};

} // namespace velmora::devices
