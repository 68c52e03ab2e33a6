#pragma once

#include <functional>

namespace velmora::platform {

// Requests from outside the program to end it (the termination signals, on POSIX systems),
// so that it ends through the same termination sequence as Quit.
class TerminationRequests {
public:
    virtual ~TerminationRequests() = default;
    // `onRequest` runs on the main thread for the first request. A request made while the
    // program is already ending may end the process at once, without the sequence.
    virtual void setHandler(std::function<void()> onRequest) = 0;
};

} // namespace velmora::platform
