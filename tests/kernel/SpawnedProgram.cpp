#include "SpawnedProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::kerneltest {
namespace {

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        all[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [name, value] : extra) {
        all[name] = value;
    }
    std::vector<std::string> list;
    for (const auto& [name, value] : all) {
        list.push_back(name + "=" + value);
    }
    return list;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

} // namespace

std::unique_ptr<SpawnedProgram>
SpawnedProgram::start(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = mergedEnvironment(environment);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                     pointers(argv).data(), pointers(envp).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
        error = program + ": " + std::strerror(failed);
        ::close(fds[0]);
        return nullptr;
    }
    return std::unique_ptr<SpawnedProgram>(new SpawnedProgram(pid, fds[0]));
}

SpawnedProgram::SpawnedProgram(pid_t pid, int output)
    : m_pid(pid)
    , m_output(output) {}

SpawnedProgram::~SpawnedProgram() {
    if (!m_status) {
        signal(SIGKILL);
        wait();
    }
    ::close(m_output);
}

std::optional<std::string> SpawnedProgram::readLine(Deadline deadline) {
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            m_lines.push_back(line);
            return line;
        }
        pollfd ready{.fd = m_output, .events = POLLIN};
        const int polled = ::poll(&ready, 1, deadline.remainingMilliseconds());
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return std::nullopt;
        }
        char bytes[512];
        const ssize_t length = ::read(m_output, bytes, sizeof bytes);
        if (length <= 0) {
            return std::nullopt;
        }
        m_buffer.append(bytes, static_cast<std::size_t>(length));
    }
}

bool SpawnedProgram::waitForLine(const std::string& line, Deadline deadline) {
    for (const std::string& seen : m_lines) {
        if (seen == line) {
            return true;
        }
    }
    while (const auto next = readLine(deadline)) {
        if (*next == line) {
            return true;
        }
    }
    return false;
}

bool SpawnedProgram::signal(int number) {
    return ::kill(m_pid, number) == 0;
}

int SpawnedProgram::wait() {
    if (!m_status) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
        while (readLine(patiently())) {
        }
    }
    return *m_status;
}

} // namespace velmora::kerneltest
