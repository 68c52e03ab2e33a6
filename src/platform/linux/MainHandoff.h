#pragma once

#include "platform/KeyEventRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace velmora::devices {

// Hands one event at a time from the device reader to the main thread and waits, for a bounded
// time, until the main thread has run it past the taps. The main thread learns of a waiting event
// through a descriptor its event loop watches, so nothing waits on a timer or a poll interval.
class MainHandoff {
public:
    enum class Outcome { answered, timedOut, closed };

    MainHandoff();
    ~MainHandoff();
    MainHandoff(const MainHandoff&) = delete;
    MainHandoff& operator=(const MainHandoff&) = delete;

    // Reader: waits until the main thread has answered or `bound` has passed. After a time-out
    // the main thread's answer to this event, should it still come, is thrown away.
    Outcome deliver(const platform::KeyEventRecord& event, std::chrono::milliseconds bound);
    // Ends every wait, now and later, with `closed`.
    void close();

    // Main: readable while an event waits.
    int fd() const { return m_fd; }
    // Runs `process` on the waiting event, if any, then `commit` with whether the reader still
    // waits for it: only then may its outcome reach the applications. `commit` runs under the
    // handoff's lock, so a reader that times out meanwhile waits for it to finish.
    void serve(const std::function<void(const platform::KeyEventRecord&)>& process,
               const std::function<void(bool current)>& commit);

private:
    void drainFd() const;

    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::uint64_t m_ticket = 0; // the event the reader waits for now
    std::optional<platform::KeyEventRecord> m_waiting;
    bool m_taken = false;
    bool m_isAnswered = false;
    bool m_closed = false;
};

} // namespace velmora::devices
