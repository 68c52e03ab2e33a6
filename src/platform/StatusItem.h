#pragma once

class QMenu;

namespace velmora::platform {

// The menu-bar item: shown or removed, its icon for the running or stopped state, and its
// menu. The menu is the shell's Qt menu; the item only presents it (a tray icon's context menu,
// or the platform's native menu made from it).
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

} // namespace velmora::platform
