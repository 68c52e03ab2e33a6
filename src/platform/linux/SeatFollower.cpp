#include "platform/linux/SeatFollower.h"

namespace velmora::devices {

SeatFollower::SeatFollower(LoginSession& login, DeviceSession& session, platform::Console& console)
    : m_login(login)
    , m_session(session)
    , m_console(console) {
    m_console.line(m_login.describe());
    if (!m_login.isActive()) {
        m_session.setSeatActive(false); // nothing is open yet: the first line said enough
    }
    m_login.setActiveChanged([this](bool active) { follow(active); });
}

SeatFollower::~SeatFollower() {
    m_login.setActiveChanged(nullptr);
}

void SeatFollower::follow(bool active) {
    if (!active) {
        m_session.setSeatActive(false);
        m_console.line("Login session inactive: every keyboard is given back and closed");
        return;
    }
    m_console.line(m_session.setSeatActive(true)
                       ? "Login session active again: the keyboards are open again"
                       : "Login session active again: the keyboards open at the next start "
                         "of interception");
}

} // namespace velmora::devices
