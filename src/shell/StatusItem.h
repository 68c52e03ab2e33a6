#pragma once

class QMenu;

namespace velmora::ui {

// The menu-bar item: shown or removed, its icon for the running or stopped state, and its
// menu. On Linux a tray icon; on macOS the platform's status item.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void show() = 0;
    virtual void remove() = 0;
    virtual bool isShown() const = 0;
    virtual void setRunningIcon(bool running) = 0;
    // The item shows `menu` from now on; it does not take ownership.
    virtual void setMenu(QMenu* menu) = 0;
};

} // namespace velmora::ui
