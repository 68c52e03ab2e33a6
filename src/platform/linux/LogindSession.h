#pragma once

#include "platform/linux/LoginSession.h"

#include <memory>
#include <string>

struct sd_login_monitor;

namespace velmora::devices {

// The login session as systemd-logind keeps it, through sd-login: the session of this process,
// or (a process outside every session, such as a user service) the user's graphical session. It
// is active while the session in front at its seat is one of this user's and not closing (a
// session without a seat: while it is not closing). logind's monitor descriptor, watched on the
// main queue, tells of every change.
class LogindSession final : public LoginSession {
public:
    // None, with the reason in `why`, where logind does not run or knows no session to follow.
    static std::unique_ptr<LogindSession> open(platform::Dispatch& dispatch, std::string& why);
    ~LogindSession() override;
    LogindSession(const LogindSession&) = delete;
    LogindSession& operator=(const LogindSession&) = delete;

    bool isActive() const override { return m_active; }
    void setActiveChanged(ActiveChanged changed) override { m_changed = std::move(changed); }
    std::string describe() const override;

private:
    LogindSession(std::string id, bool userDisplay, sd_login_monitor* monitor,
                  platform::Dispatch& dispatch);
    void changed();
    bool lookActive();

    std::string m_id;
    bool m_userDisplay; // found through the user, whose graphical session may be a new one later
    sd_login_monitor* m_monitor;
    platform::Subscription m_watch;
    bool m_active = false;
    ActiveChanged m_changed;
};

} // namespace velmora::devices
