#pragma once

#include "editor/ShellActions.h"
#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/ChangeSignal.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ReopenRequests.h"
#include "platform/StatusItem.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace velmora::core {
class EventTapManager;
class HIDUtil;
class MappingStore;
} // namespace velmora::core

namespace velmora::ui {

class ShellWindow;

// The application shell: the launch sequence, the permission prompt, the status item and its
// menu, the two windows (created on first use and reused), and termination.
class AppDelegate : public QObject, public ShellActions {
public:
    using ContentFactory = std::function<QWidget*()>;

    struct Services {
        platform::Preferences& preferences;
        platform::Dispatch& dispatch;
        platform::Accessibility& accessibility;
        platform::Alerts& alerts;
        platform::Workspace& workspace;
        core::MappingStore& store;
        core::EventTapManager& tapManager;
        const core::HIDUtil& hidUtil;
        platform::StatusItem& statusItem;
        platform::ReopenRequests& reopen; // answered by applicationShouldHandleReopen
    };
    struct Hooks {
        std::function<void()> checkForUpdatesIfNeeded;
        ContentFactory configurationContent; // the mapping list
        ContentFactory debugContent;         // the key event debugger
        std::function<void()> quit;          // ends the event loop; QCoreApplication::quit if unset
    };

    static constexpr const char* showMenuIconKey = "Velmora.ShowMenuIcon";
    static constexpr const char* openConfigMessage = "com.user.Velmora.OpenConfig";
    static constexpr const char* accessibilitySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    AppDelegate(Services services, Hooks hooks, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void handleOpenConfigNotification();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate();

    void openConfiguration();
    void openDebug() override;
    void requestAccessibilityPermission();
    bool shouldShowMenuIcon() const;

    // The status item and its menu.
    void setupStatusItem();
    void updateStatusIcon();
    void updateStatusItemVisibility() override;
    void rebuildMenu();
    QString menuStatusText() const;
    void menuWillOpen(QMenu& menu);
    void toggleInterception();
    void quit() override;

    QMenu* menu() const { return m_menu.get(); }
    QWidget* configWindow() const;
    QWidget* debugWindow() const;

private:
    void showAccessibilityAlert();
    void populateMenu(QMenu& menu);
    QAction* addCommand(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                        const QString& symbol, void (AppDelegate::*action)());
    ShellWindow& window(std::unique_ptr<ShellWindow>& slot, const QString& title, QSize size,
                        const char* frameKey, const ContentFactory& content);
    void addWindowCommands(ShellWindow& window);
    void present(ShellWindow& window);

    Services m_services;
    Hooks m_hooks;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<ShellWindow> m_configWindow;
    std::unique_ptr<ShellWindow> m_debugWindow;
    platform::Subscription m_runningSubscription;
    platform::Subscription m_preferencesSubscription;
    bool m_terminated = false;
};

} // namespace velmora::ui
