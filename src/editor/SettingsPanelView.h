#pragma once

#include "platform/BundleInfo.h"
#include "platform/ChangeSignal.h"
#include "platform/Console.h"
#include "platform/LoginItem.h"
#include "platform/Preferences.h"

#include <QFrame>

#include <string_view>

class QCheckBox;
class QLabel;

namespace velmora::ui {

class ShellActions;

// The settings popover of the configuration window: launch at login, the menu bar icon, the
// way to the debugger, Quit, and the version. A Qt::Popup, so a click outside closes it.
class SettingsPanelView : public QFrame {
    Q_OBJECT
public:
    static constexpr std::string_view showMenuIconKey = "Velmora.ShowMenuIcon";

    SettingsPanelView(platform::Preferences& preferences, platform::LoginItem& loginItem,
                      platform::Console& console, platform::BundleInfo bundleInfo,
                      ShellActions& shell, QWidget* parent = nullptr);

    // Reads the login item's status and the preference afresh, then shows the panel below
    // `anchor` (above it when the screen has no room below).
    void popUp(QWidget* anchor);

    bool launchAtLogin() const;
    bool showMenuIcon() const;
    QString versionText() const;

signals:
    // The panel went away: closed by a click outside, Escape, or one of its buttons.
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* createLaunchAtLoginToggle();
    QCheckBox* createShowMenuIconToggle();
    void updateStatusItemKeepingOpen();
    void syncFromPlatform();
    void openDebugger();
    void place(QWidget* anchor);

    platform::Preferences& m_preferences;
    platform::LoginItem& m_loginItem;
    platform::Console& m_console;
    ShellActions& m_shell;
    QWidget* m_anchor = nullptr;
    bool m_keepingOpen = false;

    QCheckBox* m_launchAtLogin;
    QCheckBox* m_showMenuIcon;
    QLabel* m_version;
    platform::Subscription m_preferencesChanged;
};

} // namespace velmora::ui
