// The login manager of the static test programs, which run where there is none (the kernel tests'
// VM) and cannot link libsystemd: there is never a session to follow but the stand-in.
#include "platform/linux/LoginSession.h"

namespace velmora::devices {

std::unique_ptr<LoginSession> loginManagerSession(platform::Dispatch& /*dispatch*/,
                                                  std::string& why) {
    why = "this program is built without a login manager";
    return nullptr;
}

} // namespace velmora::devices
