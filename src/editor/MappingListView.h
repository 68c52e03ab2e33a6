#pragma once

#include "model/KeyMapping.h"
#include "platform/BundleInfo.h"
#include "platform/ChangeSignal.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace velmora::core {
class EventTapManager;
class MappingStore;
} // namespace velmora::core
namespace velmora::platform {
class Console;
class Dispatch;
class EventServices;
class LoginItem;
class Preferences;
} // namespace velmora::platform

namespace velmora::ui {

class AddMappingView;
class MappingListModel;
class MappingRowDelegate;
class ReorderableListView;
class SettingsPanelView;
class ShellActions;
class ToggleSwitch;

// The content of the configuration window: the interception switch and "Add Mapping" on top,
// the ordered mapping list (or the empty state), and a footer with the settings gear, the rule
// of the list and the active count. It holds no list of its own beyond what it last drew: it
// observes the store and the tap manager and redraws from the event loop after each change.
// Its state (selection, sheets, popover) lives as long as the view, across hiding and showing.
class MappingListView : public QWidget {
    Q_OBJECT
public:
    // Everything must outlive the view.
    MappingListView(core::MappingStore& store, core::EventTapManager& tapManager,
                    platform::EventServices& services, platform::Dispatch& dispatch,
                    platform::Preferences& preferences, platform::LoginItem& loginItem,
                    platform::Console& console, platform::BundleInfo bundleInfo,
                    ShellActions& shell, QWidget* parent = nullptr);
    ~MappingListView() override;

    // Presents the add sheet, or the edit sheet of `mapping`; ignored while a sheet is shown.
    void showAddSheet();
    void editMapping(const model::KeyMapping& mapping);

    bool showingAddSheet() const { return m_showingAddSheet; }
    const std::optional<model::KeyMapping>& editingMapping() const { return m_editingMapping; }
    const std::optional<model::Uuid>& selection() const { return m_selection; }
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool showing);

    // The sheet while one is presented.
    AddMappingView* sheet() const;
    SettingsPanelView* settingsPanel() const { return m_settings; }
    ReorderableListView* listView() const { return m_list; }
    MappingRowDelegate* rowDelegate() const { return m_delegate; }

    // The row's context menu: edit, enable or disable, delete. The caller owns it.
    QMenu* rowMenu(int row);
    // The word on a stored list that could not be read, while it shows.
    bool showingUnreadableNotice() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* createHeader();
    QWidget* createUnreadableNotice();
    QWidget* createEmptyState();
    QWidget* createList();
    QWidget* createFooter();

    void scheduleRefresh();
    void refresh();
    void refreshNotice();
    void showRowMenu(const QPoint& position);
    void setInterception(bool on);
    void presentSheet(std::optional<model::KeyMapping> mapping);
    void sheetClosed();
    void selectionChanged();
    void restoreSelection();
    void deleteRow(int row);
    void toggleRow(int row);
    void editRow(int row);
    void deleteRowById(int row);
    void moveRow(int row, int toOffset);
    std::optional<std::size_t> storeOffset(int row) const;

    core::MappingStore& m_store;
    core::EventTapManager& m_tapManager;
    platform::EventServices& m_services;
    platform::Dispatch& m_dispatch;
    platform::Console& m_console;

    // View state.
    bool m_showingAddSheet = false;
    std::optional<model::KeyMapping> m_editingMapping;
    std::optional<model::Uuid> m_selection;
    bool m_showingSettings = false;

    ToggleSwitch* m_switch = nullptr;
    QStackedWidget* m_content = nullptr;
    MappingListModel* m_model = nullptr;
    ReorderableListView* m_list = nullptr;
    MappingRowDelegate* m_delegate = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    // The backup the user dismissed the notice of.
    std::optional<std::string> m_dismissedBackup;
    QToolButton* m_gear = nullptr;
    QLabel* m_count = nullptr;
    SettingsPanelView* m_settings = nullptr;
    QPointer<AddMappingView> m_sheet;

    bool m_refreshPending = false;
    // Set while the view is hidden (it starts so), so the sheet and the popover hidden with it
    // keep their state and come back when it shows again.
    bool m_suspended = true;
    bool m_updatingSelection = false;
    platform::Subscription m_storeChanged;
    platform::Subscription m_tapChanged;
};

} // namespace velmora::ui
