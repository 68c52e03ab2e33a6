#pragma once

#include <string_view>

namespace velmora::platform {

// Standard output: one line per reported event, flushed as it is written. Safe to call from
// the background queue too.
class Console {
public:
    virtual ~Console() = default;
    virtual void line(std::string_view text) = 0;
};

} // namespace velmora::platform
