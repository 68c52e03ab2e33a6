#include "platform/posix/StdoutConsole.h"

#include <cstdio>

namespace velmora::platform {

void StdoutConsole::line(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace velmora::platform
