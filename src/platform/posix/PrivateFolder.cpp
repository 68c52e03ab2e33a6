#include "platform/posix/PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

std::string systemError(int error) {
    return std::string(std::strerror(error));
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Another user may rename anything out of a folder that they own or may write to, unless its
// sticky bit keeps each entry to its owner.
bool othersCanMoveEntries(const struct stat& parent) {
    const bool ownedByOthers = parent.st_uid != ::geteuid() && parent.st_uid != 0;
    const bool writableByOthers = (parent.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return ownedByOthers || (writableByOthers && (parent.st_mode & S_ISVTX) == 0);
}

std::string checkFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot be read: " + systemError(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "belongs to another user";
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return "is open to other users (mode " + octal(info.st_mode) + ")";
    }
    if ((info.st_mode & S_IRWXU) != S_IRWXU) {
        return "is not usable by its owner (mode " + octal(info.st_mode) + ")";
    }
    struct stat parent {};
    if (::stat(folder.parent_path().c_str(), &parent) != 0) {
        return "lies in a folder that cannot be read: " + systemError(errno);
    }
    if (othersCanMoveEntries(parent)) {
        return "lies in a folder that other users can change";
    }
    return {};
}

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt; // the base directory rules ignore a relative value
    }
    return std::filesystem::path(value);
}

// Missing parents are made as the base directory rules ask for the user's own folders.
void makeParents(const std::filesystem::path& folder) {
    const std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder || std::filesystem::exists(parent)) {
        return;
    }
    makeParents(parent);
    ::mkdir(parent.c_str(), S_IRWXU);
}

} // namespace

std::string makePrivateFolder(const std::filesystem::path& folder) {
    makeParents(folder);
    if (::mkdir(folder.c_str(), S_IRWXU) == 0) {
        // Ours from the start; the mask of the process may have taken bits we need.
        ::chmod(folder.c_str(), S_IRWXU);
    } else if (errno != EEXIST) {
        return "cannot be made: " + systemError(errno);
    }
    return checkFolder(folder);
}

std::vector<std::filesystem::path> privateFolderCandidates(const std::string& name) {
    const std::string perUser = name + "-" + std::to_string(::geteuid());
    std::vector<std::filesystem::path> folders;
    if (const auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) {
        folders.push_back(*runtime / name);
    }
    folders.push_back(absoluteVariable("TMPDIR").value_or("/tmp") / perUser);
    if (const auto cache = absoluteVariable("XDG_CACHE_HOME")) {
        folders.push_back(*cache / name);
    } else if (const auto home = absoluteVariable("HOME")) {
        folders.push_back(*home / ".cache" / name);
    }
    return folders;
}

} // namespace velmora::platform
