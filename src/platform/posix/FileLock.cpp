#include "platform/posix/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    const int descriptor = ::open(
        m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        error = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
        return Result::failed;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor); // a FIFO or a device is no file to lock
        error = "is not a regular file";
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
