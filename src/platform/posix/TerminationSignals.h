#pragma once

#include "platform/Dispatch.h"
#include "platform/TerminationRequests.h"

namespace velmora::platform {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT as termination requests; SIGUSR1, SIGUSR2 and SIGALRM
// are ignored, so none of them ends the program past its termination sequence. The signal
// handler only writes to a descriptor; the main queue reads it and runs the request's handler
// there. A second signal ends the process at once (the first one's sequence is stuck, or the
// user insists). SIGPIPE is ignored meanwhile: a write to a pipe without a reader fails where it
// is made. One instance
// per process.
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
