#pragma once

#include "platform/Clock.h"

#include <chrono>

namespace velmora::platform {

class SystemClock : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace velmora::platform
