#include "Appearance.h"
#include "EditorWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace velmora::ui {
namespace {

using test::EditorWindow;
using test::processEvents;

QCheckBox* toggle(const EditorWindow& w, const char* name) {
    return w.panel()->findChild<QCheckBox*>(QString::fromLatin1(name));
}

void openPanel(EditorWindow& w) {
    w.view.setShowingSettings(true);
    ASSERT_TRUE(w.panel()->isVisible());
}

void closePanel(EditorWindow& w) {
    w.panel()->close(); // as a click outside does
    ASSERT_FALSE(w.view.showingSettings());
}

TEST(SettingsPanelViewTest, TheGearTogglesThePopoverAndAnOutsideCloseClearsTheState) {
    EditorWindow w;
    auto* gear = w.find<QToolButton>("settingsButton");
    gear->click();
    EXPECT_TRUE(w.view.showingSettings());
    EXPECT_TRUE(w.panel()->isVisible());
    EXPECT_TRUE(w.panel()->windowFlags().testFlag(Qt::Popup));
    gear->click();
    EXPECT_FALSE(w.view.showingSettings());
    EXPECT_FALSE(w.panel()->isVisible());

    gear->click();
    w.panel()->close();
    EXPECT_FALSE(w.view.showingSettings());
    gear->click();
    QTest::keyClick(w.panel(), Qt::Key_Escape);
    EXPECT_FALSE(w.panel()->isVisible());
    EXPECT_FALSE(w.view.showingSettings());
}

TEST(SettingsPanelViewTest, LaunchAtLoginWritesTheAutostartEntryAndReadsItAtEachOpening) {
    EditorWindow w;
    openPanel(w);
    QCheckBox* launch = toggle(w, "launchAtLoginToggle");
    EXPECT_EQ(launch->text(), "Launch at login");
    EXPECT_FALSE(launch->isChecked());

    launch->click();
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(std::filesystem::exists(w.autostartEntry()));
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(std::filesystem::exists(w.autostartEntry()));
    closePanel(w);

    // Registered outside the panel, e.g. by an earlier run: ticked at the next opening.
    std::filesystem::create_directories(w.autostartEntry().parent_path());
    std::ofstream(w.autostartEntry()) << "[Desktop Entry]\n";
    openPanel(w);
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(w.harness.console.lines().empty());
}

TEST(SettingsPanelViewTest, AFailedRegisterIsReportedAndTheToggleShowsTheRealState) {
    EditorWindow w;
    std::ofstream(w.configDir / "config") << "a file where the config folder should be";
    openPanel(w);
    QCheckBox* launch = toggle(w, "launchAtLoginToggle");
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    const std::vector<std::string> lines = w.harness.console.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to update launch at login: ")) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("Failed to update launch at login: ").size());
}

TEST(SettingsPanelViewTest, TheMenuIconToggleWritesThePreferenceThenAsksTheShell) {
    EditorWindow w;
    openPanel(w);
    QCheckBox* icon = toggle(w, "showMenuIconToggle");
    EXPECT_EQ(icon->text(), "Show menu bar icon");
    EXPECT_TRUE(icon->isChecked()); // true while the preference is absent

    std::vector<std::optional<bool>> seenByShell;
    w.shell.onUpdateStatusItem = [&] {
        seenByShell.push_back(w.harness.preferences.boolean("Velmora.ShowMenuIcon"));
    };
    icon->click();
    icon->click();
    EXPECT_EQ(seenByShell, (std::vector<std::optional<bool>>{false, true}));
    EXPECT_EQ(w.harness.preferences.boolean("Velmora.ShowMenuIcon"), true);

    // Bound to the preference: a change made elsewhere shows in the open panel.
    w.harness.preferences.setBoolean("Velmora.ShowMenuIcon", false);
    processEvents();
    EXPECT_FALSE(icon->isChecked());
    EXPECT_EQ(w.shell.updateCalls, 2);
}

// Showing the tray icon shows a window of its own, which closes every open popup; the panel
// stays open all the same, as it does for its other settings.
TEST(SettingsPanelViewTest, TheMenuIconToggleLeavesThePopoverOpen) {
    EditorWindow w;
    openPanel(w);
    QCheckBox* icon = toggle(w, "showMenuIconToggle");
    std::unique_ptr<QWidget> trayIcon;
    w.shell.onUpdateStatusItem = [&] {
        if (w.harness.preferences.boolean("Velmora.ShowMenuIcon").value_or(true)) {
            trayIcon = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
            trayIcon->resize(22, 22);
            trayIcon->show();
        } else {
            trayIcon.reset();
        }
    };
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "ticked back on" : "unticked");
        icon->click();
        processEvents();
        EXPECT_EQ(icon->isChecked(), shown);
        EXPECT_TRUE(w.panel()->isVisible());
        EXPECT_TRUE(w.view.showingSettings());
    }
}

// The open popover shows where it ends, against its own face and against the window and the
// list it lies on, in light and dark appearance.
TEST(SettingsPanelViewTest, ThePopoverHasAVisibleEdge) {
    for (const auto appearance : {test::Appearance::light, test::Appearance::dark}) {
        SCOPED_TRACE(test::nameOf(appearance));
        const test::ScopedAppearance scoped(appearance);
        EditorWindow w({.mappings = test::mappings({"a -> b"})});
        openPanel(w);
        const QImage image = w.panel()->grab().toImage();
        const int middle = image.height() / 2;
        const QColor edges[] = {image.pixelColor(0, middle),
                                image.pixelColor(image.width() - 1, middle),
                                image.pixelColor(image.width() / 2, 0),
                                image.pixelColor(image.width() / 2, image.height() - 1)};
        const QColor around[] = {image.pixelColor(image.width() - 6, middle),
                                 w.list()->palette().color(QPalette::Base),
                                 w.view.palette().color(QPalette::Window)};
        for (const QColor& edge : edges) {
            for (const QColor& other : around) {
                EXPECT_GE(test::contrast(edge, other), 1.4)
                    << edge.name().toStdString() << " on " << other.name().toStdString();
            }
        }
    }
}

TEST(SettingsPanelViewTest, TheDebuggerOpensAfterThePopoverHasClosed) {
    EditorWindow w;
    openPanel(w);
    bool panelVisibleAtOpen = true;
    bool showingAtOpen = true;
    w.shell.onOpenDebug = [&] {
        panelVisibleAtOpen = w.panel()->isVisible();
        showingAtOpen = w.view.showingSettings();
    };
    w.panel()->findChild<QPushButton*>("openDebuggerButton")->click();
    EXPECT_EQ(w.shell.openDebugCalls, 1);
    EXPECT_FALSE(panelVisibleAtOpen);
    EXPECT_FALSE(showingAtOpen);

    openPanel(w);
    auto* quit = w.panel()->findChild<QPushButton*>("quitButton");
    EXPECT_EQ(quit->text(), "Quit Velmora");
    quit->click();
    EXPECT_EQ(w.shell.quitCalls, 1);
}

TEST(SettingsPanelViewTest, TheVersionLineTakesTheFallbacks) {
    const EditorWindow versioned({}, {.shortVersion = "1.2", .buildVersion = "7"});
    EXPECT_EQ(versioned.panel()->versionText(), "Version 1.2 (7)");
    const EditorWindow bare;
    EXPECT_EQ(bare.panel()->versionText(), "Version 1.0 (1)");
}

} // namespace
} // namespace velmora::ui
