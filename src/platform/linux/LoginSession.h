#pragma once

#include "platform/Dispatch.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::devices {

// The login session this process belongs to, as the login manager sees it. A seat's keyboards
// belong to the session active there: while this one is not (another user at the seat after a
// fast user switch, a logout that left the process running), the device session holds no device.
class LoginSession {
public:
    using ActiveChanged = std::function<void(bool active)>;

    virtual ~LoginSession() = default;

    // Its seat is this user's now: the session in front there is this one (or another of the
    // same user's).
    virtual bool isActive() const = 0;
    // `changed` runs on the main thread each time isActive() changes, never after the session
    // is gone.
    virtual void setActiveChanged(ActiveChanged changed) = 0;
    // One line for the start: which session is followed, and how.
    virtual std::string describe() const = 0;
};

// Where there is no session to follow: always active, as if the seat were this user's alone.
class NoLoginSession final : public LoginSession {
public:
    explicit NoLoginSession(std::string why)
        : m_why(std::move(why)) {}
    bool isActive() const override { return true; }
    void setActiveChanged(ActiveChanged /*changed*/) override {}
    std::string describe() const override;

private:
    std::string m_why;
};

// The login manager's session of this process, or none with the reason in `why`. Each program
// links one adapter that defines it: systemd-logind's (velmora_logind), or, in the static test
// programs, one that knows of no login manager (velmora_login_manager_absent).
std::unique_ptr<LoginSession> loginManagerSession(platform::Dispatch& dispatch, std::string& why);

using LoginManager = std::unique_ptr<LoginSession> (*)(platform::Dispatch& dispatch,
                                                       std::string& why);

// The session the device session follows: the login manager's; where it has none, the stand-in
// when VELMORA_LOGIN_SESSION names its file (tests and demonstrations without a login manager);
// else none. A variable never turns the login manager's session off.
std::unique_ptr<LoginSession> chooseLoginSession(platform::Dispatch& dispatch,
                                                 LoginManager manager);

} // namespace velmora::devices
