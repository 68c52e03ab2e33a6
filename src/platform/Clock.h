#pragma once

namespace velmora::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1 January 1970, UTC.
    virtual double now() const = 0;
};

} // namespace velmora::platform
