#include "shell/AppDelegate.h"

#include "EngineHarness.h"
#include "FakeDesktop.h"
#include "MappingNotation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace velmora::ui {
namespace {

using test::EngineHarness;

class AppDelegateTest : public ::testing::Test {
protected:
    explicit AppDelegateTest(test::HarnessOptions options = {})
        : harness(std::move(options)) {}

    AppDelegate& launch() {
        harness.settle();
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{harness.preferences, harness.dispatch, accessibility, alerts,
                                  workspace, *harness.store, *harness.tapManager,
                                  harness.engine->hidUtil(), statusItem, reopen},
            AppDelegate::Hooks{[this] { ++updateChecks; }, nullptr, nullptr, [this] { ++quits; }});
        delegate->applicationDidFinishLaunching();
        harness.settle();
        return *delegate;
    }

    QStringList menuTitles() const {
        QStringList titles;
        for (const QAction* action : statusItem.menu->actions()) {
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }
    QAction* header() const { return statusItem.menu->actions().front(); }

    EngineHarness harness;
    test::FakeAccessibility accessibility;
    test::FakeAlerts alerts;
    test::FakeWorkspace workspace;
    test::FakeStatusItem statusItem;
    test::FakeReopenRequests reopen;
    int updateChecks = 0;
    int quits = 0;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, TrustedLaunchStartsInterceptionAndShowsTheItem) {
    launch();
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(accessibility.prompts, std::vector<bool>{false});
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(updateChecks, 1);
    EXPECT_TRUE(statusItem.shown);
    EXPECT_EQ(statusItem.running, true);
    ASSERT_NE(statusItem.menu, nullptr);
    EXPECT_EQ(menuTitles(), (QStringList{"Active (0 mappings)", "-", "Settings...",
                                         "Key Event Debugger...", "-", "Quit"}));
}

TEST_F(AppDelegateTest, UntrustedLaunchAsksAndExplainsThenLeavesInterceptionOff) {
    accessibility.trusted = false;
    alerts.answer = 0;
    launch();
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(accessibility.prompts, (std::vector<bool>{false, true}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    const platform::Alert& alert = alerts.shown.front();
    EXPECT_EQ(alert.messageText, "Accessibility Permission Required");
    EXPECT_EQ(alert.informativeText,
              "Velmora needs Accessibility permission to intercept and remap keyboard events.\n\n"
              "Please grant permission in System Settings > Privacy & Security > Accessibility, "
              "then restart the app.");
    EXPECT_EQ(alert.style, platform::Alert::Style::warning);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Open System Settings", "Later"}));
    EXPECT_EQ(workspace.opened, std::vector<std::string>{AppDelegate::accessibilitySettingsURL});
    EXPECT_EQ(statusItem.running, false);
    EXPECT_EQ(header()->text(), "Inactive");
}

TEST_F(AppDelegateTest, APlatformWithItsOwnWayToTrustShowsItsOwnAlertAndOpensNothing) {
    accessibility.trusted = false;
    accessibility.ownAlert = platform::Alert{
        "Keyboard Access Required", "Install the rule.", platform::Alert::Style::warning, {"OK"}};
    alerts.answer = 0;
    launch();
    EXPECT_FALSE(harness.tapManager->isRunning());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().messageText, "Keyboard Access Required");
    EXPECT_EQ(alerts.shown.front().buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(workspace.opened.empty());
}

TEST_F(AppDelegateTest, LaterOpensNothing) {
    accessibility.trusted = false;
    alerts.answer = 1;
    launch();
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(workspace.opened.empty());
}

TEST_F(AppDelegateTest, MenuCommandsAndTheirShortcuts) {
    launch();
    const auto actions = statusItem.menu->actions();
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(actions[5]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(actions[2]->icon().isNull());
    EXPECT_FALSE(actions[3]->icon().isNull());
    EXPECT_TRUE(actions[5]->icon().isNull());
    EXPECT_FALSE(header()->icon().isNull());

    actions[2]->trigger();
    ASSERT_NE(delegate->configWindow(), nullptr);
    EXPECT_EQ(delegate->configWindow()->windowTitle(), "Velmora");
    actions[3]->trigger();
    ASSERT_NE(delegate->debugWindow(), nullptr);
    EXPECT_EQ(delegate->debugWindow()->windowTitle(), "Key Event Debugger");
}

TEST_F(AppDelegateTest, HeaderCountsEnabledMappingsOnly) {
    launch();
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"a -> b", "c -> d off"}, "Active (1 mapping)"},
        {{"a -> b off"}, "Active (0 mappings)"},
        {{"a -> b", "c -> d", "e -> f", "g -> h", "i -> j", "k -> l off"}, "Active (5 mappings)"},
    };
    for (const auto& [notations, text] : cases) {
        std::vector<model::KeyMapping> list;
        for (const std::string_view notation : notations) {
            list.push_back(test::mapping(notation));
        }
        harness.store->setMappings(list);
        delegate->menuWillOpen(*statusItem.menu);
        EXPECT_EQ(header()->text(), text);
    }
}

TEST_F(AppDelegateTest, HeaderTogglesInterception) {
    launch();
    header()->trigger();
    harness.settle();
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(statusItem.running, false);
    EXPECT_EQ(header()->text(), "Inactive");

    header()->trigger();
    harness.settle();
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(statusItem.running, true);

    header()->trigger();
    accessibility.trusted = false;
    header()->trigger(); // stopped and untrusted: the prompt and the alert, still stopped
    harness.settle();
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(AppDelegateTest, ItemFollowsTheShowIconPreference) {
    launch();
    harness.preferences.setBoolean(AppDelegate::showMenuIconKey, false);
    harness.settle();
    EXPECT_FALSE(statusItem.shown);
    harness.store->addMapping(test::mapping("a -> b")); // any other write changes nothing
    harness.settle();
    EXPECT_FALSE(statusItem.shown);
    harness.preferences.setBoolean(AppDelegate::showMenuIconKey, true);
    harness.settle();
    EXPECT_TRUE(statusItem.shown);
    EXPECT_EQ(statusItem.shows, 2);
    EXPECT_EQ(statusItem.running, true);
    EXPECT_EQ(header()->text(), "Active (1 mapping)");
}

TEST_F(AppDelegateTest, StoredFalseMeansNoItemAtLaunch) {
    harness.preferences.setBoolean(AppDelegate::showMenuIconKey, false);
    launch();
    EXPECT_FALSE(statusItem.shown);
    EXPECT_EQ(statusItem.shows, 0);
}

TEST_F(AppDelegateTest, TerminationStopsTheTapBeforeClearingTheHidLayer) {
    launch();
    harness.console.clear();
    delegate->applicationWillTerminate();
    EXPECT_EQ(harness.console.lines(),
              (std::vector<std::string>{"HIDUtil: Cleared HID remapping, Caps Lock restored",
                                        "Event tap stopped",
                                        "HIDUtil: Cleared HID remapping, Caps Lock restored"}));
    EXPECT_TRUE(harness.session.taps().empty());
}

TEST_F(AppDelegateTest, WindowsAreMadeOnceAndKeepTheirFrame) {
    launch();
    delegate->openConfiguration();
    QWidget* window = delegate->configWindow();
    window->setGeometry(40, 50, 610, 420);
    window->close();
    EXPECT_FALSE(window->isVisible());
    delegate->handleOpenConfigNotification();
    harness.settle();
    EXPECT_EQ(delegate->configWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(harness.preferences.data("ConfigWindow").has_value());

    // A later run restores the saved frame.
    AppDelegate next({harness.preferences, harness.dispatch, accessibility, alerts, workspace,
                      *harness.store, *harness.tapManager, harness.engine->hidUtil(), statusItem,
                      reopen},
                     {});
    next.openConfiguration();
    EXPECT_EQ(next.configWindow()->size(), QSize(610, 420));
}

TEST_F(AppDelegateTest, ReopenOpensTheWindowUnlessOneIsVisibleWithTheIconShown) {
    launch();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(delegate->configWindow(), nullptr);
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    ASSERT_NE(delegate->configWindow(), nullptr);
    delegate->configWindow()->hide();
    harness.preferences.setBoolean(AppDelegate::showMenuIconKey, false);
    delegate->applicationShouldHandleReopen(true);
    EXPECT_TRUE(delegate->configWindow()->isVisible());
}

// A second double-click on the app (or `open` while it runs) arrives as the platform's reopen
// request: with the icon hidden it is the one way back to the configuration window.
TEST_F(AppDelegateTest, ReopenRequestOfThePlatformReachesTheDelegate) {
    harness.preferences.setBoolean(AppDelegate::showMenuIconKey, false);
    launch();
    ASSERT_EQ(delegate->configWindow(), nullptr);

    ASSERT_TRUE(reopen.reopen(false));
    ASSERT_NE(delegate->configWindow(), nullptr);
    EXPECT_TRUE(delegate->configWindow()->isVisible());

    delegate.reset();
    EXPECT_FALSE(reopen.reopen(false)) << "a request reached a delegate that is gone";
}

// With both windows open, the keys the menu shows work from either window as they read.
TEST_F(AppDelegateTest, TheMenuKeysWorkInEitherWindow) {
    launch();
    delegate->openConfiguration();
    delegate->openDebug();
    QWidget* config = delegate->configWindow();
    QWidget* debug = delegate->debugWindow();
    struct Case {
        const char* name;
        QWidget* from;
        Qt::Key key;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Ctrl+, in the debugger", debug, Qt::Key_Comma,
         [&] { return QApplication::activeWindow() == config; }},
        {"Ctrl+D in the configuration window", config, Qt::Key_D,
         [&] { return QApplication::activeWindow() == debug; }},
        {"Ctrl+Q in the configuration window", config, Qt::Key_Q, [&] { return quits == 1; }},
        {"Ctrl+Q in the debugger", debug, Qt::Key_Q, [&] { return quits == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quits = 0;
        config->show();
        debug->show();
        c.from->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.from));
        QTest::keyClick(c.from, c.key, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(config->isVisible() && debug->isVisible());
        EXPECT_TRUE(c.done());
    }
}

TEST_F(AppDelegateTest, AMinimisedWindowIsBroughtBack) {
    launch();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {"Settings...", [&] { delegate->openConfiguration(); },
         [&] { return delegate->configWindow(); }},
        {"a second launch", [&] { delegate->handleOpenConfigNotification(); },
         [&] { return delegate->configWindow(); }},
        {"Key Event Debugger...", [&] { delegate->openDebug(); },
         [&] { return delegate->debugWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        harness.settle();
        QWidget* window = c.window();
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        c.open();
        harness.settle();
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

// Brought forward while a sheet is open over it, the window hands the keyboard to the sheet:
// Escape then closes the sheet at once, with no click on it first.
TEST_F(AppDelegateTest, BringingTheWindowForwardActivatesItsOpenSheet) {
    launch();
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Settings...", [&] { delegate->openConfiguration(); }},
        {"a second launch", [&] { delegate->handleOpenConfigNotification(); }},
    };
    delegate->openConfiguration();
    QWidget* window = delegate->configWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog sheet(window->findChild<QWidget*>());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        delegate->openDebug(); // the focus goes elsewhere
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->debugWindow()));
        c.open();
        harness.settle();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
    }
    // Without a sheet the window itself takes the keyboard.
    delegate->openDebug();
    delegate->openConfiguration();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

} // namespace
} // namespace velmora::ui
