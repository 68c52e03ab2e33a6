/*
 * Builds the main list window and keeps it in step with the mapping store and the event tap
 * manager. User actions change the store or the tap; their notifications queue one refresh(),
 * which copies the store's list into the model and redraws what depends on it. Until then the
 * drawn rows can lag behind the store, so row handlers go through mapping ids or compare the lists
 * first. The selection, the sheet and the settings panel are remembered in members, so they
 * outlive a redraw or a spell with the window hidden.
 */
#include "editor/MappingListView.h"

#include "editor/AddMappingView.h"
#include "editor/ListEdits.h"
#include "editor/MappingListModel.h"
#include "editor/MappingRowDelegate.h"
#include "editor/ReorderableListView.h"
#include "editor/SettingsPanelView.h"
#include "editor/ToggleSwitch.h"
#include "interception/EventTapManager.h"
#include "store/MappingStore.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui {
namespace {

// These are positions in the stacked widget; the constructor inserts the pages under the same
// numbers and refresh() switches by them.
constexpr int emptyPage = 0;
constexpr int listPage = 1;

// The bordered prominent look: the accent colour behind white text.
void makeProminent(QPushButton& button) {
    // The colours are written into the style sheet as fixed values when the button is built.
    const QColor accent = SystemColors::accent(button.palette());
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                        "border: none; border-radius: 5px; padding: 5px 14px; }"
                                        "QPushButton:pressed { background-color: %2; }")
                             .arg(accent.name(), accent.darker(120).name()));
}

} // namespace

MappingListView::MappingListView(core::MappingStore& store, core::EventTapManager& tapManager,
                                 platform::EventServices& services, platform::Dispatch& dispatch,
                                 platform::Preferences& preferences, platform::LoginItem& loginItem,
                                 platform::Console& console, platform::BundleInfo bundleInfo,
                                 ShellActions& shell, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_tapManager(tapManager)
    , m_services(services)
    , m_dispatch(dispatch)
    , m_console(console) {
    setObjectName(QStringLiteral("mappingListView"));
    setMinimumSize(450, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader());
    layout->addWidget(makeDivider(this));
    layout->addWidget(createUnreadableNotice());
    m_content = new QStackedWidget(this);
    m_content->insertWidget(emptyPage, createEmptyState());
    m_content->insertWidget(listPage, createList());
    layout->addWidget(m_content, 1);
    layout->addWidget(makeDivider(this));
    layout->addWidget(createFooter());

    m_settings =
        new SettingsPanelView(preferences, loginItem, console, std::move(bundleInfo), shell, this);
    connect(m_settings, &SettingsPanelView::dismissed, this, [this] {
        // A dismissal while the window is hidden leaves the flag set, so that showEvent() can
        // reopen the panel.
        if (!m_suspended) {
            m_showingSettings = false;
        }
    });

    // Both notify before they change: the redraw reads the new values from the event loop.
    m_storeChanged = m_store.observe([this] { scheduleRefresh(); });
    m_tapChanged = m_tapManager.observe([this] { scheduleRefresh(); });
    // Has to come last: it writes to the switch, model, pages, count and notice created above.
    refresh();
}

MappingListView::~MappingListView() {
    // The observations go before the sheet, so changes made while the sheet is torn down do not
    // call back into this view.
    m_storeChanged.reset();
    m_tapChanged.reset();
    // The sheet's recorders resume interception as they go, while everything is still whole.
    delete m_sheet;
}

QWidget* MappingListView::createHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);

    m_switch = new ToggleSwitch(header);
    m_switch->setObjectName(QStringLiteral("interceptionSwitch"));
    m_switch->setFont(subheadlineFont());
    connect(m_switch, &ToggleSwitch::clicked, this, &MappingListView::setInterception);
    layout->addWidget(m_switch);
    layout->addStretch(1);

    auto* add = new QPushButton(
        symbolIcon(QStringLiteral("plus"), SystemColors::primaryLabel(palette()), 14),
        QStringLiteral("Add Mapping"), header);
    add->setObjectName(QStringLiteral("addMappingButton"));
    connect(add, &QPushButton::clicked, this, &MappingListView::showAddSheet);
    layout->addWidget(add);
    return header;
}

QWidget* MappingListView::createEmptyState() {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* icon = new QLabel(empty);
    icon->setPixmap(symbolPixmap(QStringLiteral("keyboard"),
                                 SystemColors::secondaryLabel(palette()), 48, devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(makeLabel(QStringLiteral("No Key Mappings"), headlineFont(), empty), 0,
                      Qt::AlignHCenter);
    layout->addWidget(makeSecondaryLabel(QStringLiteral("Click \"Add Mapping\" to remap a key."),
                                         subheadlineFont(), empty),
                      0, Qt::AlignHCenter);

    auto* addFirst = new QPushButton(QStringLiteral("Add Your First Mapping"), empty);
    addFirst->setObjectName(QStringLiteral("addFirstMappingButton"));
    makeProminent(*addFirst);
    connect(addFirst, &QPushButton::clicked, this, &MappingListView::showAddSheet);
    layout->addWidget(addFirst, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

QWidget* MappingListView::createUnreadableNotice() {
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("unreadableNotice"));
    // A plain child widget does not paint its palette's Window colour unless auto-fill is on.
    m_notice->setAutoFillBackground(true);
    QPalette colours = m_notice->palette();
    colours.setColor(QPalette::Window, withOpacity(SystemColors::orange(colours), 0.18));
    m_notice->setPalette(colours);
    auto* layout = new QHBoxLayout(m_notice);
    layout->setContentsMargins(standardInset, 8, standardInset, 8);
    m_noticeText = makeLabel(QString(), subheadlineFont(), m_notice);
    m_noticeText->setObjectName(QStringLiteral("unreadableNoticeText"));
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse); // the path can be copied
    layout->addWidget(m_noticeText, 1);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), m_notice);
    dismiss->setObjectName(QStringLiteral("dismissNoticeButton"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Remembers which backup was dismissed, not just that one was, so a backup under another
        // key would show the notice again.
        m_dismissedBackup = m_store.unreadableListBackup();
        refreshNotice();
    });
    layout->addWidget(dismiss, 0, Qt::AlignVCenter);
    // Stays hidden until refreshNotice() finds a backup to report.
    m_notice->hide();
    return m_notice;
}

QWidget* MappingListView::createList() {
    m_model = new MappingListModel(this);
    m_list = new ReorderableListView(this);
    m_list->setObjectName(QStringLiteral("mappingList"));
    m_list->setModel(m_model);
    m_delegate = new MappingRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformItemSizes(
        true); // one row's height stands for all: long lists lay out at once
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the wrong object or to none.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MappingListView::selectionChanged);
    connect(m_list, &ReorderableListView::deleteRequested, this, &MappingListView::deleteRow);
    connect(m_list, &ReorderableListView::moveRequested, this, &MappingListView::moveRow);
    connect(m_list, &ReorderableListView::openRequested, this, &MappingListView::editRow);
    connect(m_list, &ReorderableListView::toggleRequested, this, &MappingListView::toggleRow);
    connect(m_list, &QWidget::customContextMenuRequested, this, &MappingListView::showRowMenu);
    // Toggles from the list, the delegate and the model all end in toggleRow(), so there is one
    // path to the store.
    connect(m_delegate, &MappingRowDelegate::toggleRequested, this, &MappingListView::toggleRow);
    connect(m_model, &MappingListModel::toggleRequested, this, &MappingListView::toggleRow);
    connect(m_delegate, &MappingRowDelegate::editRequested, this, &MappingListView::editRow);
    connect(m_delegate, &MappingRowDelegate::deleteRequested, this,
            &MappingListView::deleteRowById);
    return m_list;
}

QWidget* MappingListView::createFooter() {
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(standardInset, 8, standardInset, 8);

    m_gear = new QToolButton(footer);
    m_gear->setObjectName(QStringLiteral("settingsButton"));
    m_gear->setAutoRaise(true);
    m_gear->setIcon(
        symbolIcon(QStringLiteral("gear"), SystemColors::secondaryLabel(palette()), 16));
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setAccessibleName(QStringLiteral("Settings"));
    connect(m_gear, &QToolButton::clicked, this,
            [this] { setShowingSettings(!m_showingSettings); });
    layout->addWidget(m_gear);

    QLabel* rule = makeSecondaryLabel(QStringLiteral("Drag to reorder • First match wins"),
                                      captionFont(), footer);
    rule->setObjectName(QStringLiteral("listRule"));
    layout->addWidget(rule);
    layout->addStretch(1);
    m_count = makeSecondaryLabel(QString(), captionFont(), footer);
    m_count->setObjectName(QStringLiteral("activeCount"));
    layout->addWidget(m_count);
    return footer;
}

void MappingListView::scheduleRefresh() {
    if (m_refreshPending) {
        return;
    }
    // A burst of notifications queues a single refresh: later ones return early until the queued
    // call has run.
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MappingListView::refresh, Qt::QueuedConnection);
}

void MappingListView::refresh() {
    // Cleared before anything is read, so a change notified during the refresh queues another one.
    m_refreshPending = false;
    const bool running = m_tapManager.isRunning();
    m_switch->setChecked(running);
    m_switch->setText(running ? QStringLiteral("Active") : QStringLiteral("Inactive"));

    const std::vector<model::KeyMapping>& mappings = m_store.mappings();
    // Inserting, removing or resetting rows makes Qt alter the selection by itself. The guard
    // keeps selectionChanged() from writing that into m_selection, which restoreSelection() needs
    // intact just below.
    m_updatingSelection = true;
    m_model->sync(mappings);
    // Comes after the sync, so a changed flag is reported for the rows that are now current.
    m_model->setCapsLockDirectHID(m_store.isCapsLockDirectHID());
    m_updatingSelection = false;
    restoreSelection();

    m_content->setCurrentIndex(mappings.empty() ? emptyPage : listPage);
    m_count->setText(QStringLiteral("%1 of %2 active")
                         .arg(m_store.activeCount())
                         .arg(static_cast<qulonglong>(mappings.size())));
    refreshNotice();
}

// Shown from the load of a list that could not be read until the first edit replaces it or the
// user dismisses it.
void MappingListView::refreshNotice() {
    const std::optional<std::string>& backup = m_store.unreadableListBackup();
    // An empty m_dismissedBackup differs from any present backup, so the notice shows until that
    // very key is dismissed.
    const bool showing = backup && backup != m_dismissedBackup;
    if (showing) {
        const std::string location = m_store.preferencesLocation();
        QString text =
            QStringLiteral("The saved mappings could not be read, so the list starts empty. "
                           "A copy of them was kept under the preference key %1")
                .arg(toQString(*backup));
        // Without a known location the sentence simply ends after the key.
        text += location.empty() ? QStringLiteral(".")
                                 : QStringLiteral(" in %1.").arg(toQString(location));
        m_noticeText->setText(text);
    }
    m_notice->setVisible(showing);
}

bool MappingListView::showingUnreadableNotice() const {
    // isHidden() reads the notice's own setting. isVisible() would also be false whenever the
    // window itself is not on screen.
    return !m_notice->isHidden();
}

void MappingListView::setInterception(bool on) {
    if (on) {
        m_tapManager.start(); // no permission check here: a failed start leaves it stopped
    } else {
        m_tapManager.stop();
    }
    // Show the real state at once: after a failed start the switch snaps back off.
    const bool running = m_tapManager.isRunning();
    m_switch->setChecked(running);
    m_switch->setText(running ? QStringLiteral("Active") : QStringLiteral("Inactive"));
}

AddMappingView* MappingListView::sheet() const {
    return m_sheet;
}

void MappingListView::showAddSheet() {
    presentSheet(std::nullopt);
}

void MappingListView::editMapping(const model::KeyMapping& mapping) {
    presentSheet(mapping);
}

void MappingListView::presentSheet(std::optional<model::KeyMapping> mapping) {
    // One sheet at a time: a further request brings the open sheet forward and drops the mapping
    // it came with, so what is being recorded is not replaced.
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
        return;
    }
    // Records which kind of sheet is open; sheetClosed() clears both members. The mapping is
    // copied here because it is moved into the sheet below.
    if (mapping) {
        m_editingMapping = mapping;
    } else {
        m_showingAddSheet = true;
    }
    m_sheet = new AddMappingView(m_store, m_services, m_tapManager, m_dispatch, m_console,
                                 std::move(mapping), this);
    connect(m_sheet, &QDialog::finished, this, &MappingListView::sheetClosed);
    // In a hidden window the sheet is created but not opened; showEvent() opens it when the window
    // returns from being hidden.
    if (isVisible()) {
        m_sheet->open();
    }
}

void MappingListView::sheetClosed() {
    m_showingAddSheet = false;
    m_editingMapping.reset();
    if (m_sheet) {
        // This runs inside the sheet's own finished signal, so the sheet must not be deleted on
        // the spot. Clearing the pointer at once still lets a new sheet be presented.
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
}

void MappingListView::setShowingSettings(bool showing) {
    // The wish is stored even when the window is hidden and the panel cannot pop up yet;
    // showEvent() acts on it later.
    m_showingSettings = showing;
    if (showing && isVisible() && !m_settings->isVisible()) {
        m_settings->popUp(m_gear);
    } else if (!showing && m_settings->isVisible()) {
        m_settings->hide();
    }
}

void MappingListView::selectionChanged() {
    if (m_updatingSelection) {
        return;
    }
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        m_selection.reset();
        return;
    }
    // Keeps the id rather than the row number, which a move or a deletion above would make point
    // at another mapping.
    m_selection = m_model->mappings()[static_cast<std::size_t>(selected.first().row())].id;
}

// Rows are made afresh when the list changes; the selection follows the mapping's id.
void MappingListView::restoreSelection() {
    const std::vector<model::KeyMapping>& rows = m_model->mappings();
    const auto found = m_selection
                           ? std::find_if(rows.begin(), rows.end(),
                                          [&](const auto& m) { return m.id == *m_selection; })
                           : rows.end();
    // Guards the calls below as refresh() guards the sync: they restore m_selection and must not
    // be taken for a choice by the user.
    m_updatingSelection = true;
    // When the selected mapping is gone the selection is dropped, even if Qt had passed it to a
    // neighbouring row.
    if (found == rows.end()) {
        m_selection.reset();
        m_list->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_model->index(static_cast<int>(found - rows.begin()));
        // Sets the current row along with the selection, so keyboard movement continues from the
        // same mapping.
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_updatingSelection = false;
}

// The row as drawn, found in the store's list: by position while the two agree, else by id.
std::optional<std::size_t> MappingListView::storeOffset(int row) const {
    const std::vector<model::KeyMapping>& drawn = m_model->mappings();
    if (row < 0 || static_cast<std::size_t>(row) >= drawn.size()) {
        return std::nullopt;
    }
    const auto offset = static_cast<std::size_t>(row);
    const model::Uuid& id = drawn[offset].id;
    const std::vector<model::KeyMapping>& current = m_store.mappings();
    if (offset < current.size() && current[offset].id == id) {
        return offset;
    }
    // Say A B C is drawn and the store has just lost A. Row 2 is past the store's two entries, so
    // C is looked up by id and found at offset 1.
    const auto found =
        std::find_if(current.begin(), current.end(), [&](const auto& m) { return m.id == id; });
    if (found == current.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - current.begin());
}

void MappingListView::deleteRow(int row) {
    // A mapping that has already left the store gives no offset, and nothing is deleted in its
    // place.
    if (const std::optional<std::size_t> offset = storeOffset(row)) {
        m_store.setMappings(core::removingOffsets(m_store.mappings(), {*offset}));
    }
}

void MappingListView::toggleRow(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < m_model->mappings().size()) {
        // The id comes from the drawn row, so the mapping toggled is the one the user saw, even if
        // the store has since reordered its list.
        m_store.toggleMapping(m_model->mappings()[static_cast<std::size_t>(row)].id);
    }
}

void MappingListView::editRow(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < m_model->mappings().size()) {
        // The sheet starts from the mapping as drawn, which may be older than the store's copy
        // until the queued refresh runs.
        editMapping(m_model->mappings()[static_cast<std::size_t>(row)]);
    }
}

void MappingListView::deleteRowById(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < m_model->mappings().size()) {
        m_store.deleteMapping(m_model->mappings()[static_cast<std::size_t>(row)].id);
    }
}

QMenu* MappingListView::rowMenu(int row) {
    // Also covers a click below the last row, where indexAt() gives an invalid index whose row is
    // -1.
    if (row < 0 || static_cast<std::size_t>(row) >= m_model->mappings().size()) {
        return nullptr;
    }
    const model::KeyMapping& mapping = m_model->mappings()[static_cast<std::size_t>(row)];
    auto* menu = new QMenu(this);
    // The actions find their row by id when chosen: the list may have changed meanwhile.
    const model::Uuid id = mapping.id;
    // Searches the rows again when chosen; if the mapping has gone by then, no sheet opens.
    menu->addAction(QStringLiteral("Edit Mapping…"), this, [this, id] {
        const auto& drawn = m_model->mappings();
        const auto found =
            std::find_if(drawn.begin(), drawn.end(), [&](const auto& m) { return m.id == id; });
        if (found != drawn.end()) {
            editMapping(*found);
        }
    });
    menu->addAction(mapping.isEnabled ? QStringLiteral("Disable") : QStringLiteral("Enable"), this,
                    [this, id] { m_store.toggleMapping(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete Mapping"), this,
                    [this, id] { m_store.deleteMapping(id); });
    return menu;
}

void MappingListView::showRowMenu(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    QMenu* menu = rowMenu(index.row());
    if (menu == nullptr) {
        return;
    }
    // Makes the clicked row current, so the user can see which mapping the menu is about.
    m_list->setCurrentIndex(index);
    // The menu is a child of this view and would otherwise stay until the view is destroyed, one
    // more for each right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The list is a scroll area, so the position arrives in its viewport's coordinates and has to
    // be mapped from there.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void MappingListView::moveRow(int row, int toOffset) {
    // A drop onto rows that are no longer the store's would land in the wrong place; the
    // redraw that shows the new rows is already on its way.
    if (m_model->mappings() != m_store.mappings() || row < 0 || toOffset < 0) {
        return;
    }
    const std::vector<model::KeyMapping>& current = m_store.mappings();
    // toOffset names a gap counted before the move. In A B C, moving row 0 to offset 2 gives B A
    // C, since the gap closes up by one when A is taken out.
    auto moved = core::movingOffsets(current, {static_cast<std::size_t>(row)},
                                     static_cast<std::size_t>(toOffset));
    // Dropping a row into the gap on either side of itself changes nothing; for row 0 these are
    // offsets 0 and 1. Skipping the store then avoids a needless notification and save.
    if (moved != current) {
        m_store.setMappings(std::move(moved));
    }
}

void MappingListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore from minimised. Only a
    // hide by the program sets m_suspended, so the first showing has nothing to bring back either.
    if (event->spontaneous() || !m_suspended) {
        return;
    }
    m_suspended = false;
    // Once the window is on screen again, bring back what was open when it went.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is queued, so the window may have been hidden again before it runs; that
            // hide has set m_suspended anew and the next show will retry.
            if (!isVisible()) {
                return;
            }
            if (m_sheet && !m_sheet->isVisible()) {
                m_sheet->open();
            }
            if (m_showingSettings && !m_settings->isVisible()) {
                m_settings->popUp(m_gear);
            }
        },
        Qt::QueuedConnection);
}

void MappingListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return; // minimised: the platform hides and restores the sheet with the window
    }
    // Set before the panel is hidden below, so that a dismissal this causes is not taken for the
    // user closing the settings.
    m_suspended = true;
    if (m_sheet && m_sheet->isVisible()) {
        // Hidden rather than closed: the sheet object stays with what was entered in it, ready to
        // be opened again.
        m_sheet->hide();
    }
    if (m_settings->isVisible()) {
        m_settings->hide();
    }
}

} // namespace velmora::ui
