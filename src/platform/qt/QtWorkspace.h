#pragma once

#include "platform/Workspace.h"

namespace velmora::platform {

class QtWorkspace : public Workspace {
public:
    bool openURL(const std::string& url) override;
};

} // namespace velmora::platform
