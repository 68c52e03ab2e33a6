#pragma once

#include "Deadline.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velmora::kerneltest {

// The child's end of its line channel to the parent.
class ParentChannel {
public:
    explicit ParentChannel(int fd)
        : m_fd(fd) {}
    // One line (without its newline); false when the parent is gone.
    bool send(const std::string& line);

private:
    int m_fd;
};

// A forked process that runs one function: another program's stand-in, for what the kernel does
// per process (a grab that dies with its holder). The child starts with no descriptor of the
// parent's but the standard ones, so the files it holds are only those it opens, and it leaves
// through _exit with the function's result. It must not use GoogleTest's assertions: it reports
// through its channel and the parent asserts.
class ChildProcess {
public:
    using Body = std::function<int(ParentChannel&)>;

    // Null, with the reason in `error`, when the process cannot be made.
    static std::unique_ptr<ChildProcess> spawn(const Body& body, std::string& error);
    // Kills and reaps a child still running, so no test leaves one behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // The child's next line; nullopt past the deadline or once the child closed its channel.
    std::optional<std::string> readLine(Deadline deadline);

    bool kill(int signal);
    // Waits for the child to end and returns its wait status (WIFSIGNALED, WEXITSTATUS...).
    int wait();

private:
    ChildProcess(pid_t pid, int fd);

    pid_t m_pid;
    int m_fd;
    std::string m_buffer;
    std::optional<int> m_status;
};

} // namespace velmora::kerneltest
