#pragma once

#include <functional>

namespace velmora::platform {

// The user opened the running program again: on macOS a second double-click on the app, or
// `open` while it runs, which the system sends to this instance instead of starting another.
class ReopenRequests {
public:
    virtual ~ReopenRequests() = default;
    // `onReopen` runs on the main thread for each request, told whether the program has visible
    // windows; an empty function ends the handling. A platform without the event never calls it
    // (a second launch there reaches the running instance through the instance channel).
    virtual void setHandler(std::function<void(bool hasVisibleWindows)> onReopen) = 0;
};

} // namespace velmora::platform
