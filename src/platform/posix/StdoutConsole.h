#pragma once

#include "platform/Console.h"

#include <mutex>

namespace velmora::platform {

class StdoutConsole : public Console {
public:
    void line(std::string_view text) override;

private:
    std::mutex m_mutex;
};

} // namespace velmora::platform
