#pragma once

#include "platform/Console.h"

#include <mutex>

namespace velmora::platform {

// Each line goes to standard output as it is written; one that cannot be written is dropped.
class StdoutConsole : public Console {
public:
    void line(std::string_view text) override;

private:
    std::mutex m_mutex;
};

} // namespace velmora::platform
