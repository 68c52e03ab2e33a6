#include "platform/linux/LoginSession.h"

#include "platform/linux/StandInLoginSession.h"

#include <cstdlib>

namespace velmora::devices {

std::string NoLoginSession::describe() const {
    return "Login session: none to follow (" + m_why +
           "); the keyboards stay with Velmora whoever is at the seat";
}

std::unique_ptr<LoginSession> chooseLoginSession(platform::Dispatch& dispatch,
                                                 LoginManager manager) {
    std::string why = "no login manager";
    if (manager != nullptr) {
        if (auto session = manager(dispatch, why)) {
            return session; // never overruled from the environment
        }
    }
    if (const char* file = std::getenv("VELMORA_LOGIN_SESSION"); file != nullptr && *file != 0) {
        return std::make_unique<StandInLoginSession>(file, dispatch);
    }
    return std::make_unique<NoLoginSession>(why);
}

} // namespace velmora::devices
