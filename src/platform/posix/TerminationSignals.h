#pragma once

#include "platform/Dispatch.h"
#include "platform/TerminationRequests.h"

namespace velmora::platform {

// SIGINT and SIGTERM as termination requests. The handler may only write to a descriptor; the
// main queue reads it and runs the request's handler there. One instance per process.
class TerminationSignals : public TerminationRequests {
public:
    explicit TerminationSignals(Dispatch& dispatch);
    ~TerminationSignals() override; // the signals' default actions are back
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    void setHandler(std::function<void()> onRequest) override;

private:
    void drain();

    std::function<void()> m_onRequest;
    Subscription m_watch;
};

} // namespace velmora::platform
