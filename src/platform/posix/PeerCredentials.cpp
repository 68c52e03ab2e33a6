#include "platform/posix/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

std::optional<uid_t> peerUserId(int socketDescriptor) {
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(socketDescriptor, &user, &group) != 0) {
        return std::nullopt;
    }
    return user;
#endif
}

} // namespace velmora::platform
