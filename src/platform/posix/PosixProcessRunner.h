#pragma once

#include "platform/ProcessRunner.h"

#include <cstddef>

namespace velmora::platform {

// posix_spawn with one pipe as both standard output and standard error. The program runs in a
// process group of its own, which is killed as a whole at the time limit, and starts with the
// default action for the signals this process handles or ignores.
class PosixProcessRunner : public ProcessRunner {
public:
    // hidutil prints a line or two; this is room for any message it could mean.
    static constexpr std::size_t defaultOutputLimit = 64 * 1024;

    explicit PosixProcessRunner(std::size_t outputLimit = defaultOutputLimit)
        : m_outputLimit(outputLimit) {}

    ProcessOutput run(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit) override;

private:
    std::size_t m_outputLimit;
};

} // namespace velmora::platform
