#include "platform/macos/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform::mac {

InstanceLock::InstanceLock(std::filesystem::path file)
    : m_file(std::move(file)) {}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

InstanceLock::State InstanceLock::acquire() {
    if (isHeld()) {
        return State::held;
    }
    // Another launch may be making the folder at this very moment: one that exists will do.
    const std::filesystem::path folder = m_file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return State::unavailable;
    }
    const int fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? State::heldElsewhere : State::unavailable;
    }
    m_fd = fd;
    return State::held;
}

} // namespace velmora::platform::mac
