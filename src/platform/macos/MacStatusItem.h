#pragma once

#include "platform/StatusItem.h"
#include "platform/macos/StatusBar.h"

namespace velmora::platform::mac {

// The menu-bar item owned directly on the platform's status bar (not through Qt's tray class,
// which can abort on recent macOS when the current event is system-defined, as our taps make
// likely). The icon and the menu set while the item is hidden are the ones it shows next.
class MacStatusItem : public StatusItem {
public:
    static constexpr const char* runningSymbol = "keyboard.fill";
    static constexpr const char* stoppedSymbol = "keyboard";

    explicit MacStatusItem(StatusBar& bar)
        : m_bar(bar) {}

    void show() override;
    void remove() override;
    bool isShown() const override { return m_shown; }
    void setRunningIcon(bool running) override;
    void setMenu(QMenu* menu) override;

private:
    const char* symbol() const { return m_running ? runningSymbol : stoppedSymbol; }

    StatusBar& m_bar;
    QMenu* m_menu = nullptr;
    bool m_running = false;
    bool m_shown = false;
};

} // namespace velmora::platform::mac
