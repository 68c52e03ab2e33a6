#include "platform/linux/DeviceInfo.h"

namespace velmora::devices {

bool hasPointerOrOtherControls(const DeviceInfo& info) {
    if (info.relative.any() || !info.absolute.empty() || info.switches.any()) {
        return true;
    }
    for (int code = 0; code < KEY_CNT; ++code) {
        if (isButton(code) && info.keys.test(static_cast<std::size_t>(code))) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::devices
