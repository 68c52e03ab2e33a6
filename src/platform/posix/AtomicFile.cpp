#include "platform/posix/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

std::string failure(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The permissions the new file takes over, or an error when the old one may not be replaced.
// Root may write anything, so the mode bits are looked at as well as the access check.
bool permissionsToKeep(const std::filesystem::path& path, mode_t& mode, std::string& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = failure(path, errno);
            return false;
        }
        mode = S_IRUSR | S_IWUSR;
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        mode = S_IRUSR | S_IWUSR; // a link or something else is replaced by a plain file
        return true;
    }
    if (::access(path.c_str(), W_OK) != 0) {
        error = failure(path, errno);
        return false;
    }
    if ((info.st_mode & 0222) == 0) {
        error = failure(path, EACCES);
        return false;
    }
    mode = info.st_mode & 07777;
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            errno = written == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Fills and closes the temporary file; answers 0 or the errno of the step that failed.
int fill(int fd, std::string_view bytes, mode_t mode) {
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    mode_t mode = 0;
    if (!permissionsToKeep(path, mode, error)) {
        return false;
    }
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = failure(path.parent_path(), errno);
        return false;
    }
    if (const int filling = fill(fd, bytes, mode); filling != 0) {
        error = failure(temporary, filling);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = failure(path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace velmora::platform
