#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::platform {

// Both texts are shown as plain text, exactly as given: never read as markup, never with a
// link to follow (they may come from the network). The alert stays on screen: its text wraps,
// also within a long word.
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
