#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::kerneltest {

namespace {

constexpr int kChannelFd = 3;

[[noreturn]] void runChild(const ChildProcess::Body& body, int channel) {
    if (channel != kChannelFd) {
        ::dup2(channel, kChannelFd);
    }
    ::close_range(kChannelFd + 1, ~0U, 0);
    ParentChannel parent(kChannelFd);
    ::_exit(body(parent));
}

} // namespace

bool ParentChannel::send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(m_fd, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) {
            continue;
        }
        if (now <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(now);
    }
    return true;
}

std::unique_ptr<ChildProcess> ChildProcess::spawn(const Body& body, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(body, fds[1]);
    }
    ::close(fds[1]);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::ChildProcess(pid_t pid, int fd)
    : m_pid(pid)
    , m_fd(fd) {}

ChildProcess::~ChildProcess() {
    if (!m_status) {
        kill(SIGKILL);
        wait();
    }
    ::close(m_fd);
}

std::optional<std::string> ChildProcess::readLine(Deadline deadline) {
    while (true) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        pollfd ready{.fd = m_fd, .events = POLLIN};
        const int polled = ::poll(&ready, 1, deadline.remainingMilliseconds());
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return std::nullopt;
        }
        char chunk[256];
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

bool ChildProcess::kill(int signal) {
    return !m_status && ::kill(m_pid, signal) == 0;
}

int ChildProcess::wait() {
    while (!m_status) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid) {
            m_status = status;
        } else if (errno != EINTR) {
            m_status = -1;
        }
    }
    return *m_status;
}

} // namespace velmora::kerneltest
