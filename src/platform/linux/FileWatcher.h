#pragma once

#include <filesystem>

namespace velmora::devices {

// One file, watched through its folder (so that a replacement renamed over it counts): a
// descriptor that becomes readable when the file may have changed.
class FileWatcher {
public:
    explicit FileWatcher(std::filesystem::path file);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // -1 when the folder cannot be watched (it does not exist yet).
    int fd() const { return m_fd; }
    // Reads the pending notices; true when one concerned the file.
    bool takeChanges();

private:
    std::filesystem::path m_file;
    int m_fd = -1;
};

} // namespace velmora::devices
