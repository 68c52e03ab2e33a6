#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::devices {

// The event nodes of a folder (/dev/input) and a descriptor that becomes readable when one comes,
// goes, or has its permissions changed (udev grants access just after the node appears).
class NodeWatcher {
public:
    explicit NodeWatcher(std::filesystem::path folder);
    ~NodeWatcher();
    NodeWatcher(const NodeWatcher&) = delete;
    NodeWatcher& operator=(const NodeWatcher&) = delete;

    // The event nodes there now ("event0", "event12", ...), in number order, as full paths.
    std::vector<std::string> nodes() const;
    // -1 when the folder cannot be watched.
    int fd() const { return m_fd; }
    // Reads the pending notices; true when one concerned an event node.
    bool takeChanges();

private:
    std::filesystem::path m_folder;
    int m_fd = -1;
};

} // namespace velmora::devices
