#pragma once

#include "platform/Console.h"
#include "platform/linux/DeviceSession.h"
#include "platform/linux/LoginSession.h"

namespace velmora::devices {

// Keeps the device session to its login session: while the session is not the active one of its
// seat, every key goes up, every grab ends and every device closes (the keyboards, the
// pass-throughs, the virtual keyboard); when it is active again they open anew. It says what it
// follows at the start, and each change, in lines that never name a key.
class SeatFollower {
public:
    SeatFollower(LoginSession& login, DeviceSession& session, platform::Console& console);
    ~SeatFollower();
    SeatFollower(const SeatFollower&) = delete;
    SeatFollower& operator=(const SeatFollower&) = delete;

private:
    void follow(bool active);

    LoginSession& m_login;
    DeviceSession& m_session;
    platform::Console& m_console;
};

} // namespace velmora::devices
