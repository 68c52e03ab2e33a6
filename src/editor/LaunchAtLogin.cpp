#include "editor/LaunchAtLogin.h"

#include <string>

namespace velmora::core {

bool applyLaunchAtLogin(platform::LoginItem& item, platform::Console& console, bool enabled) {
    std::string error;
    const bool changed = enabled ? item.registerItem(error) : item.unregisterItem(error);
    if (changed) {
        return enabled;
    }
    console.line("Failed to update launch at login: " + error);
    return item.isEnabled();
}

} // namespace velmora::core
