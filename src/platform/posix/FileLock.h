#pragma once

#include <filesystem>
#include <string>

namespace velmora::platform {

// An exclusive advisory lock (flock) on one file, held from a successful take until the object
// goes or the process ends, whichever comes first; no child process inherits it.
class FileLock {
public:
    enum class Result { taken, heldElsewhere, failed };

    explicit FileLock(std::filesystem::path file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Never waits. Each try opens the file afresh, so a lock given up by another process
    // meanwhile is seen; `error` tells why when the result is `failed`, as it is when anything
    // but a regular file (a link, a folder, a FIFO) lies at the path.
    Result tryTake(std::string& error);
    bool isHeld() const { return m_descriptor >= 0; }
    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    int m_descriptor = -1;
};

} // namespace velmora::platform
