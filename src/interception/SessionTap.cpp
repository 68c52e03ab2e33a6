#include "interception/SessionTap.h"

namespace velmora::core {

SessionTap::Install SessionTap::install(platform::TapOption option, platform::TapCallback callback,
                                        void* userInfo) {
    remove();
    m_tap = m_services.createTap(option, platform::keyboardEventMask, callback, userInfo);
    if (!m_tap) {
        return Install::noTap;
    }
    m_source = m_services.createRunLoopSource(*m_tap);
    if (!m_source) {
        return Install::noSource;
    }
    m_services.addToMainRunLoop(*m_source);
    m_services.enableTap(*m_tap, true);
    return Install::installed;
}

void SessionTap::remove() {
    if (m_tap) {
        m_services.enableTap(*m_tap, false);
    }
    if (m_source) {
        m_services.removeFromMainRunLoop(*m_source);
    }
    m_source.reset();
    m_tap.reset();
}

void SessionTap::reenable() {
    if (m_tap) {
        m_services.enableTap(*m_tap, true);
    }
}

} // namespace velmora::core
