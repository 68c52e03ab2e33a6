#pragma once

#include "platform/ProcessRunner.h"

namespace velmora::platform {

// posix_spawn with one pipe as both standard output and standard error.
class PosixProcessRunner : public ProcessRunner {
public:
    ProcessOutput run(const std::string& program,
                      const std::vector<std::string>& arguments) override;
};

} // namespace velmora::platform
