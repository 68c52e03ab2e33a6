#include "Appearance.h"
#include "EditorWindow.h"
#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "editor/AddMappingView.h"
#include "editor/KeycapView.h"
#include "editor/RemapBadgeView.h"
#include "editor/ToggleSwitch.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace velmora::ui {
namespace {

using model::KeyCode;
using test::EditorWindow;
using test::mapping;
using test::mappings;
using test::processEvents;

// Replays a drag carrying `data` that enters the list's viewport and is dropped at `position`.
// True when the drop was taken.
bool drop(ReorderableListView* list, const QMimeData* data, QPoint position) {
    QDragEnterEvent enter(position, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(position, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent dropped(position, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &dropped);
    return dropped.isAccepted();
}

void dropRow(ReorderableListView* list, int row, QPoint position) {
    const std::unique_ptr<QMimeData> data(list->dragData(row));
    EXPECT_TRUE(drop(list, data.get(), position));
}

QPoint topOf(ReorderableListView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(10, 2);
}

QPoint bottomOf(ReorderableListView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).bottomLeft() + QPoint(10, -2);
}

TEST(MappingListViewTest, TheEmptyStateGivesWayToTheListAndComesBack) {
    EditorWindow w;
    EXPECT_EQ(w.page(), "emptyState");
    QStringList texts;
    for (const QLabel* label : w.find("emptyState")->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("No Key Mappings"));
    EXPECT_TRUE(texts.contains("Click \"Add Mapping\" to remap a key."));
    EXPECT_EQ(w.find<QPushButton>("addFirstMappingButton")->text(), "Add Your First Mapping");
    EXPECT_EQ(w.labelText("activeCount"), "0 of 0 active");
    EXPECT_EQ(w.labelText("listRule"), "Drag to reorder • First match wins");
    EXPECT_EQ(w.view.minimumSize(), QSize(450, 300));

    w.harness.store->addMapping(mapping("a -> b"));
    processEvents();
    EXPECT_EQ(w.page(), "mappingList");
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.labelText("activeCount"), "1 of 1 active");

    w.row(0)->findChild<QToolButton*>("deleteButton")->click();
    EXPECT_TRUE(w.mappings().empty());
    processEvents();
    EXPECT_EQ(w.page(), "emptyState");
    EXPECT_EQ(w.labelText("activeCount"), "0 of 0 active");
}

TEST(MappingListViewTest, TheCheckboxTogglesAndTheFooterCountsEnabledMappings) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d off", "e -> f"})});
    EXPECT_EQ(w.labelText("activeCount"), "2 of 3 active");

    auto* first = w.row(0)->findChild<QCheckBox*>("enabledCheckbox");
    first->click();
    EXPECT_FALSE(w.mappings()[0].isEnabled);
    processEvents();
    EXPECT_EQ(w.labelText("activeCount"), "1 of 3 active");
    EXPECT_FALSE(w.row(0)->findChild<QCheckBox*>("enabledCheckbox")->isChecked());

    w.row(1)->findChild<QCheckBox*>("enabledCheckbox")->click();
    processEvents();
    EXPECT_TRUE(w.mappings()[1].isEnabled);
    EXPECT_EQ(w.labelText("activeCount"), "2 of 3 active");
    EXPECT_EQ(w.rowCount(), 3);
}

TEST(MappingListViewTest, TheDeleteKeysRemoveTheSelectedRow) {
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        EditorWindow w({.mappings = mappings({"a -> b", "c -> d", "e -> f"})});
        const auto before = w.mappings();
        QTest::keyClick(w.list(), key); // nothing selected: nothing happens
        EXPECT_EQ(w.mappings(), before);

        w.list()->setCurrentIndex(w.list()->model()->index(1, 0));
        ASSERT_EQ(w.view.selection(), before[1].id);
        QTest::keyClick(w.list(), key);
        EXPECT_EQ(w.mappings(), (std::vector{before[0], before[2]}));
        processEvents();
        EXPECT_EQ(w.rowCount(), 2);
        EXPECT_EQ(w.view.selection(), std::nullopt);
    }
}

TEST(MappingListViewTest, TheDeleteKeyRemovesOnlyTheSelectedOneOfTwinRecords) {
    const model::KeyMapping twin = mapping("a -> b");
    EditorWindow w({.mappings = {twin, twin}});
    w.list()->setCurrentIndex(w.list()->model()->index(1, 0));
    QTest::keyClick(w.list(), Qt::Key_Delete);
    EXPECT_EQ(w.mappings(), std::vector{twin});
}

TEST(MappingListViewTest, DraggingARowChangesWhichMappingWins) {
    EditorWindow w({.mappings = mappings({"a -> b", "a -> c", "d -> e"})});
    const auto before = w.mappings();
    ASSERT_EQ(w.harness.store->mappingForKey(KeyCode::a), before[0]);

    dropRow(w.list(), 1, topOf(w.list(), 0));
    EXPECT_EQ(w.mappings(), (std::vector{before[1], before[0], before[2]}));
    EXPECT_EQ(w.harness.store->mappingForKey(KeyCode::a), before[1]);
    processEvents();

    dropRow(w.list(), 0, bottomOf(w.list(), 2)); // to the end
    EXPECT_EQ(w.mappings(), (std::vector{before[0], before[2], before[1]}));
    processEvents();

    dropRow(w.list(), 1, topOf(w.list(), 1)); // onto itself
    EXPECT_EQ(w.mappings(), (std::vector{before[0], before[2], before[1]}));
}

TEST(MappingListViewTest, ADragOfRowsThatHaveSinceChangedIsRefused) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d"})});
    const std::unique_ptr<QMimeData> stale(w.list()->dragData(1));
    w.harness.store->addMapping(mapping("e -> f"));
    processEvents();
    const auto before = w.mappings();

    EXPECT_FALSE(drop(w.list(), stale.get(), topOf(w.list(), 0)));
    EXPECT_EQ(w.mappings(), before);

    QMimeData foreign; // e.g. text dragged in from another program
    foreign.setText(QStringLiteral("a -> b"));
    EXPECT_FALSE(drop(w.list(), &foreign, topOf(w.list(), 0)));
    EXPECT_EQ(w.mappings(), before);
}

TEST(MappingListViewTest, TheSelectionFollowsItsMappingThroughRedraws) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d", "e -> f"})});
    const model::Uuid selected = w.mappings()[2].id;
    w.list()->setCurrentIndex(w.list()->model()->index(2, 0));
    ASSERT_EQ(w.view.selection(), selected);

    dropRow(w.list(), 2, topOf(w.list(), 0));
    w.harness.store->addMapping(mapping("g -> h"));
    processEvents();
    EXPECT_EQ(w.view.selection(), selected);
    const QModelIndexList rows = w.list()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 0);
}

// The colour behind a row where nothing of its own is drawn.
QColor rowBackground(ReorderableListView* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    return test::pixelOf(*list->viewport(), QPoint(rect.width() * 3 / 5, rect.center().y()));
}

QLabel* blockLabel(const MappingRowView& row) {
    for (QLabel* label : row.findChildren<QLabel*>()) {
        if (label->text() == "Block") {
            return label;
        }
    }
    return nullptr;
}

// A selected row keeps its colours readable, a disabled one's dimmed ones included, in light
// and dark appearance: the selection must not darken what is written on it into unreadable.
TEST(MappingListViewTest, ASelectedRowStaysReadable) {
    for (const auto appearance : {test::Appearance::light, test::Appearance::dark}) {
        const test::ScopedAppearance scoped(appearance);
        EditorWindow w({.mappings = mappings({"a -> block off", "b -> block"})});
        for (int row = 0; row < w.rowCount(); ++row) {
            SCOPED_TRACE(std::string(test::nameOf(appearance)) + ", row " + std::to_string(row));
            const QColor text = blockLabel(*w.row(row))->palette().color(QPalette::WindowText);
            w.list()->selectionModel()->clear();
            processEvents();
            const double plain = test::contrast(text, rowBackground(w.list(), row));
            w.list()->setCurrentIndex(w.list()->model()->index(row, 0));
            processEvents();
            ASSERT_EQ(w.view.selection(), w.mappings()[static_cast<std::size_t>(row)].id);
            const QColor selected = rowBackground(w.list(), row);
            EXPECT_NE(selected, w.list()->palette().color(QPalette::Base)); // it shows
            EXPECT_GE(test::contrast(text, selected), 0.8 * plain);
        }
    }
}

// Adding the first mapping hides the button that opened the sheet, so the keyboard goes to the
// list: the first row then is the current one, and must still not look selected.
TEST(MappingListViewTest, NoRowLooksSelectedThatIsNot) {
    EditorWindow w;
    w.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.view));
    w.view.showAddSheet();
    AddMappingView* sheet = w.view.sheet();
    sheet->sourceRecorder()->setRecordedKey(
        model::RecordedKey{model::SourceKey::regular(KeyCode::q), {}});
    sheet->setTargetType(AddMappingView::TargetType::block);
    sheet->saveButton()->click();
    processEvents();
    ASSERT_EQ(w.rowCount(), 1);
    w.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.view));
    w.list()->setFocus(Qt::TabFocusReason);
    processEvents();
    EXPECT_EQ(w.view.selection(), std::nullopt);
    EXPECT_TRUE(w.list()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(rowBackground(w.list(), 0), w.list()->palette().color(QPalette::Base));
}

TEST(MappingListViewTest, BadgesFollowTheStoresCapsLockState) {
    EditorWindow w(
        {.mappings = mappings({"capsLock -> leftControl", "a -> b", "capsLock -> cmd+c off"})});
    w.harness.store->setCapsLockHIDState(true, true);
    processEvents();
    ASSERT_NE(w.row(0)->findChild<RemapBadgeView*>(), nullptr);
    EXPECT_EQ(w.row(0)->findChild<RemapBadgeView*>()->text(), "HID");
    EXPECT_EQ(w.row(1)->findChild<RemapBadgeView*>()->text(), "Tap");
    EXPECT_EQ(w.row(2)->findChild<RemapBadgeView*>(), nullptr);

    w.harness.store->setCapsLockHIDState(true, false);
    processEvents();
    EXPECT_EQ(w.row(0)->findChild<RemapBadgeView*>()->text(), "HID+Tap");
    EXPECT_EQ(w.row(1)->findChild<RemapBadgeView*>()->text(), "Tap");
}

TEST(MappingListViewTest, TheSwitchFollowsAndDrivesInterception) {
    EditorWindow w;
    auto* toggle = w.find<ToggleSwitch>("interceptionSwitch");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), "Inactive");

    w.harness.tapManager->start(); // elsewhere, e.g. the status menu
    processEvents();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), "Active");
    w.harness.tapManager->stop();
    processEvents();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), "Inactive");

    toggle->click();
    EXPECT_TRUE(w.harness.tapManager->isRunning());
    EXPECT_EQ(toggle->text(), "Active");
    toggle->click();
    EXPECT_FALSE(w.harness.tapManager->isRunning());
    EXPECT_EQ(toggle->text(), "Inactive");
}

TEST(MappingListViewTest, AFailedStartSnapsTheSwitchBackOff) {
    EditorWindow w({.trusted = false});
    auto* toggle = w.find<ToggleSwitch>("interceptionSwitch");
    toggle->click();
    EXPECT_FALSE(w.harness.tapManager->isRunning());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), "Inactive");
    processEvents();
    EXPECT_FALSE(toggle->isChecked());
}

TEST(MappingListViewTest, EveryOpenerPresentsTheRightSheet) {
    struct Opener {
        const char* name;
        std::function<void(EditorWindow&)> open;
        bool edits;
    };
    const Opener openers[] = {
        {"Add Mapping", [](EditorWindow& w) { w.find<QPushButton>("addMappingButton")->click(); },
         false},
        {"pencil",
         [](EditorWindow& w) { w.row(1)->findChild<QToolButton*>("editButton")->click(); }, true},
        {"double click",
         [](EditorWindow& w) {
             QTest::mouseDClick(w.row(1), Qt::LeftButton, {}, QPoint(w.row(1)->width() / 2, 5));
         },
         true},
    };
    for (const Opener& opener : openers) {
        EditorWindow w({.mappings = mappings({"a -> b", "c -> d off"})});
        opener.open(w);
        AddMappingView* sheet = w.view.sheet();
        ASSERT_NE(sheet, nullptr) << opener.name;
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->windowTitle(), opener.edits ? "Edit Mapping" : "New Mapping");
        EXPECT_EQ(w.view.showingAddSheet(), !opener.edits);
        EXPECT_EQ(w.view.editingMapping(),
                  opener.edits ? std::optional(w.mappings()[1]) : std::nullopt);

        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(w.view.sheet(), nullptr) << opener.name;
        EXPECT_FALSE(w.view.showingAddSheet());
        EXPECT_EQ(w.view.editingMapping(), std::nullopt);
    }

    EditorWindow empty;
    empty.find<QPushButton>("addFirstMappingButton")->click();
    ASSERT_NE(empty.view.sheet(), nullptr);
    EXPECT_TRUE(empty.view.showingAddSheet());
}

TEST(MappingListViewTest, SavingAnEditedMappingChangesOnlyThatRow) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d off", "e -> f"})});
    const auto before = w.mappings();
    w.row(1)->findChild<QToolButton*>("editButton")->click();
    AddMappingView* sheet = w.view.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->targetRecorder()->setRecordedKey(
        model::RecordedKey{model::SourceKey::regular(KeyCode::x), {.command = true}});
    sheet->saveButton()->click();

    EXPECT_EQ(w.view.sheet(), nullptr);
    ASSERT_EQ(w.mappings().size(), 3u);
    EXPECT_EQ(w.mappings()[0], before[0]);
    EXPECT_EQ(w.mappings()[2], before[2]);
    EXPECT_EQ(w.mappings()[1].id, before[1].id);
    EXPECT_FALSE(w.mappings()[1].isEnabled);
    processEvents();
    QStringList target;
    for (const KeycapView* keycap :
         w.row(1)->findChild<QWidget*>("targetGroup")->findChildren<KeycapView*>()) {
        target << keycap->text();
    }
    EXPECT_EQ(target, (QStringList{"⌘", "X"}));
}

TEST(MappingListViewTest, ItsStateSurvivesHidingAndShowingTheWindow) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d"})});
    w.list()->setCurrentIndex(w.list()->model()->index(1, 0));
    w.view.showAddSheet();
    AddMappingView* sheet = w.view.sheet();
    ASSERT_TRUE(sheet->isVisible());

    w.view.hide();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(w.view.showingAddSheet());
    w.view.show();
    processEvents();
    EXPECT_EQ(w.view.sheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(w.view.selection(), w.mappings()[1].id);
    sheet->reject();

    w.view.setShowingSettings(true);
    ASSERT_TRUE(w.panel()->isVisible());
    w.view.hide();
    EXPECT_FALSE(w.panel()->isVisible());
    EXPECT_TRUE(w.view.showingSettings());
    w.view.show();
    processEvents();
    EXPECT_TRUE(w.panel()->isVisible());
}

} // namespace
} // namespace velmora::ui
