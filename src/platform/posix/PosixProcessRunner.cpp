#include "platform/posix/PosixProcessRunner.h"

#include "platform/posix/Pipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::platform {
namespace {

class Pipe {
public:
    Pipe() { openPipe(m_fds, false); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool isOpen() const { return m_fds[0] >= 0; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int m_fds[2];
};

using Clock = std::chrono::steady_clock;

std::string launchFailure(const std::string& program, int error) {
    return "The file \"" + program + "\" could not be started: " + std::strerror(error);
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

// The child's own process group, its signals at their default actions (a parent that ignores
// SIGPIPE would hand that on through exec) and none blocked.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&m_attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal :
             {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM}) {
            sigaddset(&defaults, signal);
        }
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setpgroup(&m_attributes, 0);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                    POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

enum class Reading { ended, timedOut, cut };

// Reads until the child closes its end, the deadline passes or the text reaches `limit`;
// reading while it runs keeps a full pipe from blocking it.
Reading readUntil(int fd, Clock::time_point deadline, std::size_t limit, std::string& text) {
    char buffer[4096];
    for (;;) {
        if (text.size() >= limit) {
            return Reading::cut;
        }
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            // an error ends the reading; a time-out is the deadline
            return ready < 0 ? Reading::ended : Reading::timedOut;
        }
        const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return Reading::ended;
        }
    }
}

// Waits for the child to exit until the deadline (false). It has closed its output, so it is
// nearly always gone already; the pauses between looks stay short.
bool exitsBy(pid_t pid, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        const long long nap = std::min<long long>(pause.count(), millisecondsUntil(deadline) + 1);
        ::poll(nullptr, 0, static_cast<int>(nap));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

ProcessOutput PosixProcessRunner::run(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds timeLimit) {
    const Clock::time_point deadline = Clock::now() + timeLimit;
    if (!program.starts_with('/')) {
        return {
            false, {}, "The file \"" + program + "\" could not be started: not an absolute path"};
    }
    Pipe pipe;
    if (!pipe.isOpen()) {
        return {false, {}, launchFailure(program, errno)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe.writeEnd(), STDERR_FILENO);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return {false, {}, launchFailure(program, error)};
    }
    pipe.closeWrite();
    ProcessOutput result{true, {}, {}, false};
    switch (readUntil(pipe.readEnd(), deadline, m_outputLimit, result.output)) {
    case Reading::cut:
        killGroup(pid);
        result.outputCut = true;
        break;
    case Reading::timedOut:
        killGroup(pid);
        result.timedOut = true;
        break;
    case Reading::ended:
        if (!exitsBy(pid, deadline)) {
            killGroup(pid);
            result.timedOut = true;
        }
        break;
    }
    return result;
}

} // namespace velmora::platform
