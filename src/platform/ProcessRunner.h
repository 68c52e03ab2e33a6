#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

struct ProcessOutput {
    bool launched = false;
    std::string output;      // standard output and standard error, as one stream
    std::string launchError; // why the program could not be started, when !launched
};

// Starts a program directly (never through a shell) with an argument vector, waits for it to
// exit and collects what it printed. Safe to call from any thread.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutput run(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
};

} // namespace velmora::platform
