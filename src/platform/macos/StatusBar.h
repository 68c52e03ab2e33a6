#pragma once

#include <string>

class QMenu;

namespace velmora::platform::mac {

// The least the status item needs of the platform's status bar: one item of variable length,
// its image (a system symbol marked as a template, so the menu bar tints it) and its menu.
class StatusBar {
public:
    virtual ~StatusBar() = default;

    virtual void addItem() = 0;
    virtual void removeItem() = 0;
    virtual void setSymbol(const std::string& symbolName) = 0;
    // The Qt menu handed over as the item's native menu; null for none.
    virtual void setMenu(QMenu* menu) = 0;
};

} // namespace velmora::platform::mac
