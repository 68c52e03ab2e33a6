#include "platform/linux/FileWatcher.h"

#include "platform/linux/InotifyNotices.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace velmora::devices {

FileWatcher::FileWatcher(std::filesystem::path file)
    : m_file(std::move(file))
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    const std::filesystem::path folder = m_file.has_parent_path() ? m_file.parent_path() : ".";
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(),
                                         IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                             IN_DELETE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileWatcher::~FileWatcher() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FileWatcher::takeChanges() {
    const std::string name = m_file.filename().string();
    return m_fd >= 0 &&
           takeInotifyNotices(m_fd, [&name](std::string_view notice) { return notice == name; });
}

} // namespace velmora::devices
