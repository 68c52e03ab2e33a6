#pragma once

#include "platform/StatusItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

namespace velmora::platform {

// The status item on Linux: a tray icon. Clicking it opens its menu, as a menu-bar item does.
class TrayStatusItem : public StatusItem {
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void show() override;
    void remove() override;
    bool isShown() const override { return m_icon != nullptr; }
    void setRunningIcon(bool running) override;
    void setMenu(QMenu* menu) override;

private:
    void popUpMenu(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    bool m_running = false;
};

} // namespace velmora::platform
