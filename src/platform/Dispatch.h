#pragma once

#include <functional>

namespace velmora::platform {

// The two queues Velmora uses: the main queue (the event loop's thread, where everything else
// runs) and one serial background queue, whose work runs one item at a time in the order queued.
class Dispatch {
public:
    using Work = std::function<void()>;

    virtual ~Dispatch() = default;
    virtual void mainAsync(Work work) = 0;
    virtual void backgroundAsync(Work work) = 0;
};

} // namespace velmora::platform
