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
    // It printed more than the runner keeps and was killed there; `output` holds the first part.
    bool outputCut = false;
};

// Starts a program directly (never through a shell) with an argument vector, waits for it to
// exit and collects what it printed. The program is named by an absolute path: a relative one
// would run whatever lies under that name in the current folder, so it is a launch failure. A
// run never outlasts `timeLimit`, nor prints more than the runner keeps: past either the
// program (and whatever it started) is killed, so no caller waits or grows for ever. Safe to
// call from any thread.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutput run(const std::string& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeLimit) = 0;
};

} // namespace velmora::platform
