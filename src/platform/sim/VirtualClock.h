#pragma once

#include "platform/MonotonicClock.h"

#include <atomic>
#include <chrono>

namespace velmora::platform {

// Time that moves only when told: the clock of the simulated session and of the manual
// queues, so a test or a script decides exactly how much time passes.
class VirtualClock : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::nanoseconds(m_now.load()); }
    // Never backwards: an earlier time leaves the clock where it is.
    void advanceTo(std::chrono::nanoseconds time) {
        if (time.count() > m_now.load()) {
            m_now.store(time.count());
        }
    }

private:
    std::atomic<std::int64_t> m_now = 0;
};

} // namespace velmora::platform
