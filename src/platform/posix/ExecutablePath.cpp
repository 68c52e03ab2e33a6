#include "platform/posix/ExecutablePath.h"

#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace velmora::platform {

std::filesystem::path executableDirectory() {
    std::error_code error;
#if defined(__APPLE__)
    char buffer[4096];
    std::uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) {
        return {};
    }
    const auto executable = std::filesystem::canonical(buffer, error);
#else
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
#endif
    return error ? std::filesystem::path() : executable.parent_path();
}

std::filesystem::path resolveToolPath(std::string_view setting) {
    const std::filesystem::path path(setting);
    const std::filesystem::path folder =
        path.is_absolute() ? std::filesystem::path() : executableDirectory();
    return folder.empty() ? path : folder / path;
}

} // namespace velmora::platform
