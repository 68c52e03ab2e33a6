#include "platform/linux/TrayStatusItem.h"

#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace velmora::platform {
namespace {

// Monochrome and marked as a mask, so that a menu bar that tints its icons does so; trays that
// show icons as they are get it in the palette's text colour.
QIcon statusIcon(bool running) {
    const QString name = running ? QStringLiteral("keyboard.fill") : QStringLiteral("keyboard");
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(
            ui::symbolPixmap(name, ui::SystemColors::primaryLabel(qApp->palette()), size));
    }
    icon.setIsMask(true);
    return icon;
}

} // namespace

TrayStatusItem::TrayStatusItem() = default;

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::show() {
    if (m_icon) {
        return;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(statusIcon(m_running));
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
        m_icon->setIcon(statusIcon(running));
    }
}

void TrayStatusItem::setMenu(QMenu* menu) {
    m_menu = menu;
    if (m_icon) {
        m_icon->setContextMenu(menu);
    }
}

} // namespace velmora::platform
