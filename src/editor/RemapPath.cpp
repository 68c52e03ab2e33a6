#include "editor/RemapPath.h"

namespace velmora::core {

RemapPath remapPath(const model::SourceKey& source, bool isCapsLockDirectHID) {
    if (source != model::SourceKey::regular(model::KeyCode::capsLock)) {
        return RemapPath::tap;
    }
    return isCapsLockDirectHID ? RemapPath::hid : RemapPath::hidAndTap;
}

std::string_view badgeText(RemapPath path) {
    switch (path) {
    case RemapPath::hid:
        return "HID";
    case RemapPath::hidAndTap:
        return "HID+Tap";
    case RemapPath::tap:
        break;
    }
    return "Tap";
}

std::string_view badgeTooltip(RemapPath path) {
    switch (path) {
    case RemapPath::hid:
        return "Direct HID-layer remapping (instant, works without app)";
    case RemapPath::hidAndTap:
        return "HID-layer + event tap (for combinations/block)";
    case RemapPath::tap:
        break;
    }
    return "Event tap interception (requires app running)";
}

} // namespace velmora::core
