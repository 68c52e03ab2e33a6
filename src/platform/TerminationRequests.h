#pragma once

#include <functional>

namespace velmora::platform {

// Requests from outside the program to end it (the termination signals, on POSIX systems),
// so that it ends through the same termination sequence as Quit.
class TerminationRequests {
public:
    virtual ~TerminationRequests() = default;
    // `onRequest` runs on the main thread, once per request.
    virtual void setHandler(std::function<void()> onRequest) = 0;
};

} // namespace velmora::platform
