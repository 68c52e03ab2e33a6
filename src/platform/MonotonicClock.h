#pragma once

#include <chrono>

namespace velmora::platform {

// Time that only goes forward, from a fixed start of the platform's choosing (on Linux and
// macOS the system's start). Key event timestamps are on this clock, so durations between
// events and the clock's now() can be compared. The wall clock (Clock) can be set back; this
// one cannot.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::nanoseconds now() const = 0;
};

} // namespace velmora::platform
