#pragma once

#include "Deadline.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::kerneltest {

// Another program of the VM run as the user would run it (velmora-sim --devices): its standard
// output and error come back line by line; it can be signalled and reaped.
class SpawnedProgram {
public:
    // Null, with the reason in `error`, when it cannot be started. `environment` adds to or
    // replaces the test program's own variables.
    static std::unique_ptr<SpawnedProgram>
    start(const std::string& program, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, std::string& error);
    // Kills and reaps a program still running.
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // The next line; nullopt past the deadline or once the program closed its output.
    std::optional<std::string> readLine(Deadline deadline);
    // Reads until `line` comes; every line read on the way is kept in lines().
    bool waitForLine(const std::string& line, Deadline deadline);
    // Everything it printed that was read so far.
    const std::vector<std::string>& lines() const { return m_lines; }

    pid_t pid() const { return m_pid; }
    bool signal(int number);
    // Waits for it to end, reads the rest of its output, and returns its wait status.
    int wait();

private:
    SpawnedProgram(pid_t pid, int output);

    pid_t m_pid;
    int m_output;
    std::string m_buffer;
    std::vector<std::string> m_lines;
    std::optional<int> m_status;
};

} // namespace velmora::kerneltest
