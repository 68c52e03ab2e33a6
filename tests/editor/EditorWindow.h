#pragma once

#include "EngineHarness.h"
#include "MappingNotation.h"
#include "editor/MappingListModel.h"
#include "editor/MappingListView.h"
#include "editor/MappingRowView.h"
#include "editor/ReorderableListView.h"
#include "editor/SettingsPanelView.h"
#include "editor/ShellActions.h"
#include "platform/linux/XdgLoginItem.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>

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
    ui::MappingRowView* row(int index) const {
        return qobject_cast<ui::MappingRowView*>(
            list()->indexWidget(list()->model()->index(index, 0)));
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
