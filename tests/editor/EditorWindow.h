#pragma once

#include "EngineHarness.h"
#include "MappingNotation.h"
#include "editor/MappingListModel.h"
#include "editor/MappingListView.h"
#include "editor/MappingRowDelegate.h"
#include "editor/MappingRowLayout.h"
#include "editor/ReorderableListView.h"
#include "editor/SettingsPanelView.h"
#include "editor/ShellActions.h"
#include "platform/linux/XdgLoginItem.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <vector>

namespace velmora::test {

// Counts what the window asks of the shell; the callbacks let a test look at the window at the
// moment of the call.
class FakeShell : public ui::ShellActions {
public:
    void openDebug() override {
        ++openDebugCalls;
        if (onOpenDebug) {
            onOpenDebug();
        }
    }
    void updateStatusItemVisibility() override {
        ++updateCalls;
        if (onUpdateStatusItem) {
            onUpdateStatusItem();
        }
    }
    void quit() override { ++quitCalls; }

    int openDebugCalls = 0;
    int updateCalls = 0;
    int quitCalls = 0;
    std::function<void()> onOpenDebug;
    std::function<void()> onUpdateStatusItem;
};

// Runs what the event loop has queued: redraws, and widgets let go with deleteLater.
inline void processEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A double click as the platform delivers it: press, release, double click, release.
inline void doubleClick(QWidget* widget, QPoint position) {
    QTest::mousePress(widget, Qt::LeftButton, {}, position);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
}

// The configuration window on the whole engine, with the real login item on a private config
// folder, shown on the offscreen platform.
struct EditorWindow {
    explicit EditorWindow(HarnessOptions options = {}, platform::BundleInfo bundle = {})
        : harness(std::move(options))
        , view(*harness.store, *harness.tapManager, harness.session, harness.dispatch,
               harness.preferences, loginItem, harness.console, std::move(bundle), shell) {
        view.resize(500, 400);
        view.show();
        processEvents();
    }

    std::filesystem::path autostartEntry() const {
        return configDir / "config" / "autostart" / "com.user.Velmora.desktop";
    }

    template <typename T = QWidget> T* find(const QString& name) const {
        if (view.objectName() == name) {
            return qobject_cast<T*>(const_cast<ui::MappingListView*>(&view));
        }
        return view.findChild<T*>(name);
    }
    QString labelText(const QString& name) const { return find<QLabel>(name)->text(); }
    QString page() const {
        return view.findChild<QStackedWidget*>()->currentWidget()->objectName();
    }

    ui::ReorderableListView* list() const { return view.listView(); }
    QModelIndex index(int row) const { return list()->model()->index(row, 0); }
    // A row's parts where the list draws them, in viewport coordinates.
    ui::MappingRowLayout row(int row) const {
        return view.rowDelegate()->layout(index(row), list()->visualRect(index(row)),
                                          *list()->style());
    }
    QStringList texts(int row, ui::RowPart part) const { return this->row(row).texts(part); }
    QPoint centreOf(int row, ui::RowPart part) const {
        const ui::MappingRowLayout layout = this->row(row);
        const ui::RowItem* item = layout.find(part);
        return item != nullptr ? item->rect.center() : QPoint(-1, -1);
    }
    // A click as the pointer makes it, on a part of a row.
    void click(int row, ui::RowPart part) const {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(row, part));
    }
    bool isChecked(int row) const {
        return index(row).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    int rowCount() const { return list()->model()->rowCount(); }
    ui::SettingsPanelView* panel() const { return view.settingsPanel(); }
    const std::vector<model::KeyMapping>& mappings() const { return harness.store->mappings(); }

    TempDir configDir;
    ScopedEnv configHome{"XDG_CONFIG_HOME", (configDir / "config").string()};
    EngineHarness harness;
    platform::XdgLoginItem loginItem{QStringLiteral("/opt/velmora/bin/velmora")};
    FakeShell shell;
    ui::MappingListView view;
};

} // namespace velmora::test
