#include "platform/posix/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora::platform {

FileLock::FileLock(std::filesystem::path file)
    : m_file(std::move(file)) {}

FileLock::~FileLock() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

FileLock::Result FileLock::tryTake(std::string& error) {
    if (isHeld()) {
        return Result::taken;
    }
    const int descriptor =
        ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return Result::failed;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK) {
            return Result::heldElsewhere;
        }
        error = std::strerror(reason);
        return Result::failed;
    }
    m_descriptor = descriptor;
    return Result::taken;
}

} // namespace velmora::platform
