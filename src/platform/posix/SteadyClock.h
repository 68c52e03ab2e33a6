#pragma once

#include "platform/MonotonicClock.h"

#include <chrono>

namespace velmora::platform {

// The system's monotonic clock: CLOCK_MONOTONIC on Linux (the clock the device session asks
// evdev to stamp events with), the uptime clock on macOS.
class SteadyClock : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace velmora::platform
