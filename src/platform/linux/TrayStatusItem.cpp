#include "platform/linux/TrayStatusItem.h"

#include "platform/linux/TrayIcon.h"
#include "platform/linux/TrayMenuPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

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
                         if (reason == QSystemTrayIcon::Trigger ||
                             reason == QSystemTrayIcon::Context) {
                             popUpMenu(reason);
                         }
                     });
    if (m_menu) {
        m_icon->setContextMenu(m_menu);
    }
    m_icon->show();
}

// A tray that embeds the icon tells where it is: the menu then hangs under it (Qt has already
// opened the context menu at the pointer, over the icon; it is moved). A tray host that shows
// the menu itself tells nothing, and a click opens it at the pointer.
void TrayStatusItem::popUpMenu(QSystemTrayIcon::ActivationReason reason) {
    if (!m_menu) {
        return;
    }
    const QRect icon = m_icon->geometry();
    if (icon.isEmpty()) {
        if (reason == QSystemTrayIcon::Trigger) {
            m_menu->popup(QCursor::pos());
        }
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    m_menu->ensurePolished();
    m_menu->popup(trayMenuPosition(icon, m_menu->sizeHint(), screen->geometry()));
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
