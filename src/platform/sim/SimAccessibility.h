#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/Session.h"

namespace velmora::sim {

// The simulated session's trust: what the session grants its taps. There is no system prompt
// to show on Linux, so asking with the prompt only reads the answer.
class SimAccessibility : public platform::Accessibility {
public:
    explicit SimAccessibility(const Session& session)
        : m_session(session) {}
    bool isProcessTrusted(bool /*prompt*/) override { return m_session.isTrusted(); }

private:
    const Session& m_session;
};

} // namespace velmora::sim
