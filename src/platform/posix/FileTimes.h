#pragma once

#include <sys/stat.h>
#include <time.h>

namespace velmora::platform {

// When a file last changed, to the nanosecond. POSIX calls the field st_mtim; Apple's systems
// keep the older name (which the macOS check build's forced include defines as a macro).
inline struct timespec modificationTime(const struct stat& info) {
#if defined(__APPLE__) || defined(st_mtimespec)
    return info.st_mtimespec;
#else
    return info.st_mtim;
#endif
}

} // namespace velmora::platform
