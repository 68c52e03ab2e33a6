#include "platform/posix/StdoutConsole.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace velmora::platform {

// Straight to the descriptor, one write per line: nothing waits in a buffer, and a line that
// cannot be written (a closed pipe, a full disk) is dropped whole instead of coming out later.
void StdoutConsole::line(std::string_view text) {
    std::string bytes(text);
    bytes += '\n';
    const std::lock_guard lock(m_mutex);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace velmora::platform
