#pragma once

#include "platform/Subscription.h"

namespace velmora::platform {

// Work due later on the main queue. The work never runs once its handle is gone (or cancel()
// was called), so an owner that keeps the handle beside itself never sees the work run after
// it went. The handle may outlive the dispatch that made it.
class DelayedWork : public Subscription {
public:
    using Subscription::Subscription;

    // Harmless once the work has run, and on an empty handle.
    void cancel() { reset(); }
};

} // namespace velmora::platform
