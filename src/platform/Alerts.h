#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::platform {

struct Alert {
    enum class Style { warning, informational, critical };

    std::string messageText;
    std::string informativeText;
    Style style = Style::warning;
    std::vector<std::string> buttons; // the first is the default button
};

// Shows a modal alert and answers with the index of the button chosen (0 = the first).
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual std::size_t runModal(const Alert& alert) = 0;
};

} // namespace velmora::platform
