#include "platform/linux/NodeWatcher.h"

#include "platform/linux/InotifyNotices.h"

#include <algorithm>
#include <string_view>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace velmora::devices {
namespace {

constexpr std::string_view eventPrefix = "event";

// The number of an "eventN" name; -1 for any other name.
long eventNumber(std::string_view name) {
    if (!name.starts_with(eventPrefix) || name.size() == eventPrefix.size()) {
        return -1;
    }
    long number = 0;
    for (const char c : name.substr(eventPrefix.size())) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

NodeWatcher::NodeWatcher(std::filesystem::path folder)
    : m_folder(std::move(folder))
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0 &&
        ::inotify_add_watch(m_fd, m_folder.c_str(),
                            IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

NodeWatcher::~NodeWatcher() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::vector<std::string> NodeWatcher::nodes() const {
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (const long number = eventNumber(name); number >= 0) {
            found.emplace_back(number, entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

bool NodeWatcher::takeChanges() {
    return m_fd >= 0 &&
           takeInotifyNotices(m_fd, [](std::string_view name) { return eventNumber(name) >= 0; });
}

} // namespace velmora::devices
