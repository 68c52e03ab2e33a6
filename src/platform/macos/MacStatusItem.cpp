#include "platform/macos/MacStatusItem.h"

namespace velmora::platform::mac {

void MacStatusItem::show() {
    if (m_shown) {
        return;
    }
    m_bar.addItem();
    m_shown = true;
    m_bar.setSymbol(symbol());
    if (m_menu != nullptr) {
        m_bar.setMenu(m_menu);
    }
}

void MacStatusItem::remove() {
    if (m_shown) {
        m_bar.removeItem();
        m_shown = false;
    }
}

void MacStatusItem::setRunningIcon(bool running) {
    m_running = running;
    if (m_shown) {
        m_bar.setSymbol(symbol());
    }
}

void MacStatusItem::setMenu(QMenu* menu) {
    m_menu = menu;
    if (m_shown) {
        m_bar.setMenu(menu);
    }
}

} // namespace velmora::platform::mac
