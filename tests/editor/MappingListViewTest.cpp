#include "Appearance.h"
#include "EditorWindow.h"
#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "editor/AddMappingView.h"
#include "editor/ToggleSwitch.h"
#include "ui/Palette.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyleFactory>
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
using ui::RowPart;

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

    w.click(0, RowPart::deleteButton);
    EXPECT_TRUE(w.mappings().empty());
    processEvents();
    EXPECT_EQ(w.page(), "emptyState");
    EXPECT_EQ(w.labelText("activeCount"), "0 of 0 active");
}

TEST(MappingListViewTest, TheCheckboxTogglesAndTheFooterCountsEnabledMappings) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d off", "e -> f"})});
    EXPECT_EQ(w.labelText("activeCount"), "2 of 3 active");

    w.click(0, RowPart::checkbox);
    EXPECT_FALSE(w.mappings()[0].isEnabled);
    processEvents();
    EXPECT_EQ(w.labelText("activeCount"), "1 of 3 active");
    EXPECT_FALSE(w.isChecked(0));

    w.click(1, RowPart::checkbox);
    processEvents();
    EXPECT_TRUE(w.isChecked(1));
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

// The keyboard reaches what the pointer does: Space ticks the selected row's box, Return edits it.
TEST(MappingListViewTest, SpaceTogglesAndReturnEditsTheSelectedRow) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d"})});
    QTest::keyClick(w.list(), Qt::Key_Space); // nothing selected: nothing happens
    QTest::keyClick(w.list(), Qt::Key_Return);
    EXPECT_TRUE(w.mappings()[1].isEnabled);
    EXPECT_EQ(w.view.sheet(), nullptr);

    w.list()->setCurrentIndex(w.index(1));
    QTest::keyClick(w.list(), Qt::Key_Space);
    EXPECT_FALSE(w.mappings()[1].isEnabled);
    EXPECT_TRUE(w.mappings()[0].isEnabled);
    processEvents();
    QTest::keyClick(w.list(), Qt::Key_Return);
    ASSERT_NE(w.view.sheet(), nullptr);
    EXPECT_EQ(w.view.editingMapping(), w.mappings()[1]);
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

// The contrast of the word "Block" on its row as drawn: its most distinct pixel against the
// row's background.
double blockContrast(EditorWindow& w, int row) {
    const QImage image = w.list()->viewport()->grab().toImage();
    const QColor background = rowBackground(w.list(), row);
    double best = 1;
    const QRect word = w.row(row).find(RowPart::blockText)->rect;
    for (int y = word.top(); y <= word.bottom(); ++y) {
        for (int x = word.left(); x <= word.right(); ++x) {
            best = std::max(best, test::contrast(image.pixelColor(x, y), background));
        }
    }
    return best;
}

// A selected row keeps its colours readable, a disabled one's dimmed ones included, in light
// and dark appearance: the selection must not darken what is written on it into unreadable.
TEST(MappingListViewTest, ASelectedRowStaysReadable) {
    for (const auto appearance : {test::Appearance::light, test::Appearance::dark}) {
        const test::ScopedAppearance scoped(appearance);
        EditorWindow w({.mappings = mappings({"a -> block off", "b -> block"})});
        for (int row = 0; row < w.rowCount(); ++row) {
            SCOPED_TRACE(std::string(test::nameOf(appearance)) + ", row " + std::to_string(row));
            w.list()->selectionModel()->clear();
            processEvents();
            const QColor plainBackground = rowBackground(w.list(), row);
            const double plain = blockContrast(w, row);
            w.list()->setCurrentIndex(w.list()->model()->index(row, 0));
            processEvents();
            ASSERT_EQ(w.view.selection(), w.mappings()[static_cast<std::size_t>(row)].id);
            EXPECT_NE(rowBackground(w.list(), row), plainBackground); // it shows
            EXPECT_GT(plain, 1.5);                                    // the word is there to read
            EXPECT_GE(blockContrast(w, row), 0.8 * plain);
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
    EXPECT_EQ(w.texts(0, RowPart::badge), QStringList{"HID"});
    EXPECT_EQ(w.texts(1, RowPart::badge), QStringList{"Tap"});
    EXPECT_EQ(w.texts(2, RowPart::badge), QStringList{});

    w.harness.store->setCapsLockHIDState(true, false);
    processEvents();
    EXPECT_EQ(w.texts(0, RowPart::badge), QStringList{"HID+Tap"});
    EXPECT_EQ(w.texts(1, RowPart::badge), QStringList{"Tap"});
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
        {"pencil", [](EditorWindow& w) { w.click(1, RowPart::editButton); }, true},
        {"double click",
         [](EditorWindow& w) {
             const QRect row = w.list()->visualRect(w.index(1));
             test::doubleClick(w.list()->viewport(), QPoint(row.width() / 2, row.top() + 5));
         },
         true},
        {"context menu",
         [](EditorWindow& w) {
             const std::unique_ptr<QMenu> menu(w.view.rowMenu(1));
             menu->actions().at(0)->trigger();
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
    w.click(1, RowPart::editButton);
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
    EXPECT_EQ(w.texts(1, RowPart::targetKeycap), (QStringList{"⌘", "X"}));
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

// How many pixels of `rect` in the viewport as drawn are of the accent colour.
int accentPixels(ReorderableListView* list, const QRect& rect) {
    const QImage image = list->viewport()->grab().toImage();
    const QColor accent = SystemColors::accent(list->palette());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += image.pixelColor(x, y) == accent ? 1 : 0;
        }
    }
    return count;
}

TEST(MappingListViewTest, ADragShowsTheGapTheRowWouldLandIn) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d", "e -> f"})});
    const std::unique_ptr<QMimeData> data(w.list()->dragData(2));
    QDragEnterEvent enter(topOf(w.list(), 0), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.list()->viewport(), &enter);
    EXPECT_EQ(w.list()->dropIndicatorOffset(), std::nullopt); // not before the pointer moves

    struct Place {
        QPoint position;
        int offset;
    };
    for (const Place& place : {Place{topOf(w.list(), 0), 0}, Place{bottomOf(w.list(), 0), 1},
                               Place{topOf(w.list(), 2), 2}, Place{bottomOf(w.list(), 2), 3}}) {
        QDragMoveEvent move(place.position, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.list()->viewport(), &move);
        EXPECT_EQ(w.list()->dropIndicatorOffset(), place.offset);
        const QRect line = w.list()->indicatorRect(place.offset);
        EXPECT_GE(accentPixels(w.list(), line), line.width()) << place.offset;
    }
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(w.list()->viewport(), &leave);
    EXPECT_EQ(w.list()->dropIndicatorOffset(), std::nullopt);
    EXPECT_EQ(accentPixels(w.list(), w.list()->indicatorRect(3)), 0);

    dropRow(w.list(), 2, topOf(w.list(), 0)); // a drop takes the line away too
    EXPECT_EQ(w.list()->dropIndicatorOffset(), std::nullopt);
}

// Some styles give the alternate rows the colour of the others: they still alternate.
TEST(MappingListViewTest, RowsAlternateInEveryStyle) {
    struct Case {
        const char* style;
        test::Appearance appearance;
        bool sameAlternate; // the palette's alternate colour is the base colour
    };
    const Case cases[] = {
        {"Fusion", test::Appearance::light, false},
        {"Fusion", test::Appearance::light, true},
        {"Fusion", test::Appearance::dark, true},
        {"Adwaita", test::Appearance::light, false},
        {"Adwaita-Dark", test::Appearance::dark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + ", " + test::nameOf(c.appearance) +
                     (c.sameAlternate ? ", one colour" : ""));
        const std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
        ASSERT_NE(style, nullptr) << "scripts/install-deps.sh installs the style";
        QPalette palette =
            c.sameAlternate ? test::paletteFor(c.appearance) : style->standardPalette();
        if (c.sameAlternate) {
            palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Base));
        }
        EditorWindow w({.mappings = mappings({"a -> b", "c -> d", "e -> f"})});
        w.list()->setStyle(style.get());
        w.list()->setPalette(palette);
        processEvents();
        const QColor first = rowBackground(w.list(), 0);
        EXPECT_NE(rowBackground(w.list(), 1), first);
        EXPECT_EQ(rowBackground(w.list(), 2), first);
        w.list()->setStyle(nullptr);
    }
}

std::string unreadableDocument() {
    return R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":{"_0":0}},)"
           R"("targetAction":{"launch":{"_0":1}},"isEnabled":true}])";
}

// A stored list that could not be read is not silently an empty one.
TEST(MappingListViewTest, AnUnreadableStoredListIsToldOfUntilAddedToOrDismissed) {
    {
        EditorWindow w({.storedDocument = unreadableDocument()});
        ASSERT_TRUE(w.view.showingUnreadableNotice());
        const std::optional<std::string> backup = w.harness.store->unreadableListBackup();
        ASSERT_TRUE(backup.has_value());
        const QString text = w.labelText("unreadableNoticeText");
        EXPECT_TRUE(text.contains("could not be read")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(*backup))) << text.toStdString();
        EXPECT_EQ(w.page(), "emptyState");

        w.harness.store->addMapping(mapping("a -> b"));
        processEvents();
        EXPECT_FALSE(w.view.showingUnreadableNotice());
    }
    EditorWindow w({.storedDocument = unreadableDocument()});
    ASSERT_TRUE(w.view.showingUnreadableNotice());
    w.find<QPushButton>("dismissNoticeButton")->click();
    EXPECT_FALSE(w.view.showingUnreadableNotice());
    w.harness.tapManager->start(); // a redraw for another reason keeps it dismissed
    processEvents();
    EXPECT_FALSE(w.view.showingUnreadableNotice());

    EditorWindow readable({.mappings = mappings({"a -> b"})});
    EXPECT_FALSE(readable.view.showingUnreadableNotice());
}

TEST(MappingListViewTest, TheContextMenuTogglesAndDeletesItsRow) {
    EditorWindow w({.mappings = mappings({"a -> b", "c -> d", "e -> f"})});
    const auto before = w.mappings();
    const std::unique_ptr<QMenu> menu(w.view.rowMenu(1));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (const QAction* action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Edit Mapping…", "Disable", "", "Delete Mapping"}));
    menu->actions().at(1)->trigger();
    EXPECT_FALSE(w.mappings()[1].isEnabled);

    w.harness.store->deleteMapping(before[0].id); // the menu's row moves up meanwhile
    processEvents();
    menu->actions().at(3)->trigger();
    ASSERT_EQ(w.mappings().size(), 1u);
    EXPECT_EQ(w.mappings()[0].id, before[2].id);
    EXPECT_EQ(w.view.rowMenu(5), nullptr);
}

// The rows are drawn, not built: the list holds as many widgets for thousands of mappings as
// for three, so it opens and scrolls as fast.
TEST(MappingListViewTest, ALongListMakesNoWidgetPerRow) {
    const auto widgetsOf = [](std::size_t count) {
        std::vector<model::KeyMapping> list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(mapping(i % 2 == count % 2 ? "a -> b" : "c -> cmd+d off"));
        }
        EditorWindow w({.mappings = std::move(list)});
        EXPECT_EQ(w.rowCount(), static_cast<int>(count));
        w.list()->scrollToBottom();
        processEvents();
        EXPECT_EQ(w.texts(static_cast<int>(count) - 1, RowPart::targetKeycap),
                  (QStringList{"⌘", "D"}));
        return w.view.findChildren<QWidget*>().size();
    };
    EXPECT_EQ(widgetsOf(5000), widgetsOf(3));
}

} // namespace
} // namespace velmora::ui
