#pragma once

#include "platform/Clock.h"

namespace velmora::test {

// A clock that says what the test tells it.
class FakeClock : public platform::Clock {
public:
    FakeClock() = default;
    explicit FakeClock(double now)
        : time(now) {}
    double now() const override { return time; }

    double time = 1'700'000'000.25;
};

} // namespace velmora::test
