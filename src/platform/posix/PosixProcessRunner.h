#pragma once

#include "platform/ProcessRunner.h"

namespace velmora::platform {

// posix_spawn with one pipe as both standard output and standard error. The program runs in a
// process group of its own, which is killed as a whole at the time limit, and starts with the
// default action for the signals this process handles or ignores.
class PosixProcessRunner : public ProcessRunner {
public:
    ProcessOutput run(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit) override;
};

} // namespace velmora::platform
