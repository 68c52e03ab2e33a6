// The menu-bar item on the platform's status bar: one item, the template symbol of the running
// state, the Qt menu as its native menu.
#include "platform/macos/MacStatusItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {
namespace {

using platform::mac::MacStatusItem;

class RecordingStatusBar : public platform::mac::StatusBar {
public:
    void addItem() override { calls.push_back("add"); }
    void removeItem() override { calls.push_back("remove"); }
    void setSymbol(const std::string& symbolName) override {
        calls.push_back("symbol " + symbolName);
    }
    void setMenu(QMenu* menu) override {
        calls.push_back(menu == nullptr ? "menu none" : "menu " + std::to_string(menuNumber(menu)));
    }

    // The item never looks into the menu: any distinct addresses tell menus apart.
    QMenu* menu(int number) { return reinterpret_cast<QMenu*>(&m_menus[number]); }
    int menuNumber(QMenu* menu) const {
        return static_cast<int>(reinterpret_cast<const char*>(menu) - m_menus);
    }

    std::vector<std::string> calls;

private:
    char m_menus[4] = {};
};

using Calls = std::vector<std::string>;

TEST(StatusItemTest, ShownItemGetsTheStoppedSymbolAndNoMenuYet) {
    RecordingStatusBar bar;
    MacStatusItem item(bar);

    item.show();

    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(bar.calls, (Calls{"add", "symbol keyboard"}));
}

TEST(StatusItemTest, IconAndMenuSetWhileHiddenAreTheOnesShown) {
    RecordingStatusBar bar;
    MacStatusItem item(bar);

    item.setRunningIcon(true);
    item.setMenu(bar.menu(1));
    EXPECT_TRUE(bar.calls.empty());
    item.show();

    EXPECT_EQ(bar.calls, (Calls{"add", "symbol keyboard.fill", "menu 1"}));
}

TEST(StatusItemTest, ShownItemFollowsTheStateAndTheNewMenu) {
    RecordingStatusBar bar;
    MacStatusItem item(bar);
    item.show();
    bar.calls.clear();

    item.setRunningIcon(true);
    item.setMenu(bar.menu(2));
    item.setRunningIcon(false);

    EXPECT_EQ(bar.calls, (Calls{"symbol keyboard.fill", "menu 2", "symbol keyboard"}));
}

TEST(StatusItemTest, ShowAndRemoveAreEachDoneOnce) {
    RecordingStatusBar bar;
    MacStatusItem item(bar);

    item.show();
    item.show();
    item.remove();
    item.remove();

    EXPECT_FALSE(item.isShown());
    EXPECT_EQ(bar.calls, (Calls{"add", "symbol keyboard", "remove"}));
}

TEST(StatusItemTest, ItemShownAgainGetsTheCurrentIconAndMenu) {
    RecordingStatusBar bar;
    MacStatusItem item(bar);
    item.setMenu(bar.menu(1));
    item.show();
    item.remove();
    item.setRunningIcon(true);
    item.setMenu(bar.menu(3));
    bar.calls.clear();

    item.show();

    EXPECT_EQ(bar.calls, (Calls{"add", "symbol keyboard.fill", "menu 3"}));
}

} // namespace
} // namespace velmora::test
