#pragma once

#include <string>

namespace velmora::platform {

// Opens a URL with the handler the user's desktop has for it.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace velmora::platform
