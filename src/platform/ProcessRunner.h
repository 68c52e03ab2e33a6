#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velmora::platform {

struct ProcessOutput {
    bool launched = false;
    std::string output;      // standard output and standard error, as one stream
    std::string launchError; // why the program could not be started, when !launched
    // It was still running at the time limit and was killed; `output` holds what it printed
    // until then.
    bool timedOut = false;
};

// Starts a program directly (never through a shell) with an argument vector, waits for it to
// exit and collects what it printed. A run never outlasts `timeLimit`: past it the program (and
// whatever it started) is killed, so no caller waits for ever. Safe to call from any thread.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutput run(const std::string& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeLimit) = 0;
};

} // namespace velmora::platform
