#pragma once

#include "platform/ChangeSignal.h"
#include "platform/DelayedWork.h"

#include <chrono>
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

    // Runs `onReadable` on the main queue whenever the descriptor has something to read, until
    // the subscription ends. This is how a signal or another thread wakes the main thread.
    [[nodiscard]] virtual Subscription watchReadable(int fd, Work onReadable) = 0;

    // Runs `work` once on the main queue when `delay` has passed, unless the handle went
    // first. Work due at the same time runs in the order it was asked for. Called on the main
    // queue.
    [[nodiscard]] virtual DelayedWork after(std::chrono::milliseconds delay, Work work) = 0;

    // Returns once the background work queued so far has run (an owner that the work refers
    // to calls it before it goes).
    virtual void waitForBackground() = 0;
};

} // namespace velmora::platform
