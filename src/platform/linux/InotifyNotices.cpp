#include "platform/linux/InotifyNotices.h"

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace velmora::devices {

bool takeInotifyNotices(int fd, const std::function<bool(std::string_view name)>& matters) {
    bool concerned = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length <= 0) {
            return concerned;
        }
        for (ssize_t offset = 0; offset < length;) {
            inotify_event notice;
            std::memcpy(&notice, buffer + offset, sizeof notice);
            const char* name = buffer + offset + sizeof notice;
            concerned = concerned || (notice.mask & IN_Q_OVERFLOW) != 0 ||
                        matters(std::string_view(name, ::strnlen(name, notice.len)));
            offset += static_cast<ssize_t>(sizeof notice + notice.len);
        }
    }
}

} // namespace velmora::devices
