#pragma once

#include "platform/macos/StatusBar.h"

#include <memory>

namespace velmora::platform::mac {

// NSStatusBar's system status bar, with the Qt menu as the item's native menu.
class NativeStatusBar : public StatusBar {
public:
    NativeStatusBar();
    ~NativeStatusBar() override;

    void addItem() override;
    void removeItem() override;
    void setSymbol(const std::string& symbolName) override;
    void setMenu(QMenu* menu) override;

private:
    struct Item;
    std::unique_ptr<Item> m_item;
};

} // namespace velmora::platform::mac
