#include "platform/linux/TrayStatusItem.h"

#include "platform/linux/TrayIcon.h"

#include <QCursor>
#include <QMenu>

namespace velmora::platform {

TrayStatusItem::TrayStatusItem() = default;

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::show() {
    if (m_icon) {
        return;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(trayIcon(m_running));
    m_icon->setToolTip(QStringLiteral("Velmora"));
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && m_menu) {
                             m_menu->popup(QCursor::pos());
                         }
                     });
    if (m_menu) {
        m_icon->setContextMenu(m_menu);
    }
    m_icon->show();
}

void TrayStatusItem::remove() {
    m_icon.reset();
}

void TrayStatusItem::setRunningIcon(bool running) {
    m_running = running;
    if (m_icon) {
        m_icon->setIcon(trayIcon(running));
    }
}

void TrayStatusItem::setMenu(QMenu* menu) {
    m_menu = menu;
    if (m_icon) {
        m_icon->setContextMenu(menu);
    }
}

} // namespace velmora::platform
