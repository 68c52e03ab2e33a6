#include "platform/posix/Pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

bool openPipe(int (&fds)[2], bool nonBlocking) {
    if (::pipe(fds) != 0) {
        fds[0] = fds[1] = -1;
        return false;
    }
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (nonBlocking) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    return true;
}

} // namespace velmora::platform
