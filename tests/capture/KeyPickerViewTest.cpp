#include "capture/KeyPickerView.h"

#include "capture/KeyButton.h"
#include "capture/PickerPlacement.h"
#include "model/KeyCode.h"
#include "ui/Palette.h"
#include "ui/PopoverEdge.h"
#include "ui/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace velmora::ui {
namespace {

using model::KeyCode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

QStringList tileSymbols(const KeyPickerView& view) {
    QStringList symbols;
    for (const KeyButton* tile : view.tiles()) {
        symbols << tile->symbolText();
    }
    return symbols;
}

QStringList checkboxLabels(const KeyPickerView& view) {
    QStringList labels;
    for (const QCheckBox* box : view.findChildren<QCheckBox*>()) {
        labels << box->text();
    }
    return labels;
}

KeyButton* tileFor(const KeyPickerView& view, KeyCode key) {
    for (KeyButton* tile : view.tiles()) {
        if (tile->key() == key) {
            return tile;
        }
    }
    return nullptr;
}

TEST(KeyPickerViewTest, OpensOnLettersWithAnEmptySearchAndNoCheckboxes) {
    KeyPickerView view(false);
    view.show();
    const auto* search = view.findChild<QLineEdit*>("searchField");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), "Search keys...");
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(view.isCategoryBarShown());
    EXPECT_EQ(tileSymbols(view).join(""), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(checkboxLabels(view).isEmpty());
    EXPECT_EQ(view.findChild<QWidget*>("modifierRow"), nullptr);
    EXPECT_EQ(view.findChild<QScrollArea*>("keyGrid")->height(), 200);

    QStringList segments;
    for (const QAbstractButton* segment :
         view.findChild<QWidget*>("categoryBar")->findChildren<QAbstractButton*>()) {
        segments << QString(segment->text()).replace("&&", "&") + (segment->isChecked() ? "*" : "");
    }
    EXPECT_EQ(segments, QStringList({"Letters*", "Numbers", "F-Keys", "Modifiers", "Special",
                                     "Navigation", "Numpad", "Media & System"}));
}

TEST(KeyPickerViewTest, SearchingHidesTheSegmentsAndClearingBringsBackTheCategory) {
    KeyPickerView view(false);
    view.show();
    view.setSelectedCategory(core::KeyCategory::navigation);
    EXPECT_EQ(tileSymbols(view).join(" "), "← → ↑ ↓ Home End Page Up Page Down");

    view.findChild<QLineEdit*>("searchField")->setText("f1");
    EXPECT_FALSE(view.isCategoryBarShown());
    EXPECT_EQ(tileSymbols(view).join(" "), "F1 F10 F11 F12 F13 F14 F15 F16 F17 F18 F19");

    view.setSearchText("nothing like it");
    EXPECT_TRUE(view.tiles().isEmpty());

    view.setSearchText("");
    EXPECT_TRUE(view.isCategoryBarShown());
    EXPECT_EQ(view.picker().selectedCategory(), core::KeyCategory::navigation);
    EXPECT_EQ(view.tiles().size(), 8);
}

// The larger side of the ink a text leaves in a font, fallback fonts included.
qreal inkExtent(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return std::max(path.boundingRect().width(), path.boundingRect().height());
}

// The modifier glyphs beside their boxes and the symbols on the tiles stand as tall as the
// letters beside them, where fonts draw several of them much smaller.
TEST(KeyPickerViewTest, GlyphsStandAsTallAsLetters) {
    KeyPickerView view(true);
    for (const QCheckBox* box : view.findChildren<QCheckBox*>()) {
        QFont letters = box->font();
        letters.setPixelSize(12);
        EXPECT_GE(inkExtent(box->text(), box->font()), inkExtent("H", letters))
            << box->text().toStdString();
    }
    const qreal capital = inkExtent("H", systemFont(16));
    for (const KeyCode key : {KeyCode::leftControl, KeyCode::leftOption, KeyCode::escape,
                              KeyCode::capsLock, KeyCode::leftCommand}) {
        const KeyButton tile(key, {});
        EXPECT_GE(inkExtent(tile.symbolText(), tile.symbolFont()), capital)
            << tile.symbolText().toStdString();
    }
}

TEST(KeyPickerViewTest, CheckedModifiersCountWhenAllowed) {
    KeyPickerView view(true);
    view.show();
    EXPECT_EQ(checkboxLabels(view), QStringList({"⌃", "⌥", "⇧", "⌘"}));
    const auto* label = view.findChild<QWidget*>("modifierRow")->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Modifiers:");

    QSignalSpy dismissed(&view, &KeyPickerView::dismissed);
    std::optional<model::RecordedKey> chosen;
    QObject::connect(&view, &KeyPickerView::keySelected,
                     [&](const model::RecordedKey& key) { chosen = key; });
    for (QCheckBox* box : view.findChildren<QCheckBox*>()) {
        box->setChecked(box->text() == "⌥" || box->text() == "⇧");
    }
    tileFor(view, KeyCode::k)->click();

    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->displayString(), "⌥⇧K");
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(view.isVisible());
}

TEST(KeyPickerViewTest, MediaCategoryOffersTheFiveRegularKeys) {
    KeyPickerView view(false);
    view.show();
    view.setSelectedCategory(core::KeyCategory::media);
    std::vector<KeyCode> keys;
    for (const KeyButton* tile : view.tiles()) {
        keys.push_back(tile->key());
    }
    EXPECT_THAT(keys, ElementsAre(KeyCode::globe, KeyCode::launchpad, KeyCode::dictation,
                                  KeyCode::doNotDisturb, KeyCode::missionControl));
}

TEST(KeyButtonTest, ShowsTheNameOnlyWhenItDiffersFromTheSymbol) {
    struct Case {
        KeyCode key;
        const char* symbol;
        const char* name;
    };
    for (const Case& c : {Case{KeyCode::a, "A", ""}, Case{KeyCode::capsLock, "⇪", "Caps Lock"},
                          Case{KeyCode::function, "fn", "Fn"}, Case{KeyCode::leftArrow, "←", ""},
                          Case{KeyCode::f5, "F5", ""}}) {
        SCOPED_TRACE(c.symbol);
        int clicks = 0;
        KeyButton tile(c.key, [&] { ++clicks; });
        EXPECT_EQ(tile.symbolText(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(tile.nameText(), QString::fromUtf8(c.name));
        EXPECT_EQ(tile.size(), QSize(80, 50));
        tile.click();
        EXPECT_EQ(clicks, 1);
    }
}

// A keyboard user reaches every key: Tab goes from the search field to the categories and on
// to the tiles, the arrows move between the categories and through the grid, Space or Return
// chooses a category or a tile.
TEST(KeyPickerViewTest, TheKeyboardReachesEveryKey) {
    KeyPickerView view(true);
    view.setAttribute(Qt::WA_DeleteOnClose, false); // it lives on the stack here
    std::optional<model::RecordedKey> chosen;
    QObject::connect(&view, &KeyPickerView::keySelected,
                     [&](const model::RecordedKey& key) { chosen = key; });
    view.show();
    QApplication::setActiveWindow(&view);
    view.findChild<QLineEdit*>("searchField")->setFocus();
    const auto type = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents(); // new tiles are shown from the event loop
    };
    const auto focusedText = [] {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return button != nullptr ? button->text().replace("&&", "&") : QString();
    };

    type(Qt::Key_Tab);
    EXPECT_EQ(focusedText(), "Letters");
    type(Qt::Key_Right); // the segments are one control: the arrows move between them
    type(Qt::Key_Right);
    EXPECT_EQ(focusedText(), "F-Keys");
    type(Qt::Key_Space);
    EXPECT_EQ(view.picker().selectedCategory(), core::KeyCategory::fKeys);
    type(Qt::Key_Right);
    EXPECT_EQ(focusedText(), "Modifiers");
    type(Qt::Key_Return);
    EXPECT_EQ(view.picker().selectedCategory(), core::KeyCategory::modifiers);
    type(Qt::Key_Left);
    type(Qt::Key_Space);
    EXPECT_EQ(view.picker().selectedCategory(), core::KeyCategory::fKeys);
    type(Qt::Key_Tab); // on to the first tile
    auto* tile = qobject_cast<KeyButton*>(QApplication::focusWidget());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->key(), KeyCode::f1);
    type(Qt::Key_Right);
    type(Qt::Key_Down);
    type(Qt::Key_Up);
    type(Qt::Key_Return);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->displayString(), "F2");
}

// Typing on a tile goes on in the search field.
TEST(KeyPickerViewTest, TypingOnATileSearches) {
    KeyPickerView view(false);
    view.show();
    QApplication::setActiveWindow(&view);
    view.tiles().front()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::NoModifier);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::NoModifier); // in the field now
    EXPECT_EQ(view.findChild<QLineEdit*>("searchField")->text(), "f1");
    EXPECT_EQ(tileSymbols(view).front(), "F1");
}

// The popover is as wide as its widest part needs, not a fixed 680 points beside a sheet of 400:
// every segment whole, at least four columns of tiles, in every style the machine has.
TEST(KeyPickerViewTest, ThePopoverFitsItsContent) {
    const QString previous = QApplication::style()->name();
    for (const QString& name : QStyleFactory::keys()) {
        SCOPED_TRACE(name.toStdString());
        QApplication::setStyle(QStyleFactory::create(name));
        KeyPickerView view(true);
        view.show();
        QCoreApplication::processEvents();
        const auto* bar = view.findChild<QWidget*>("categoryBar");
        for (const QAbstractButton* segment : bar->findChildren<QAbstractButton*>()) {
            EXPECT_GE(segment->width(), segment->sizeHint().width())
                << segment->text().toStdString();
        }
        EXPECT_LE(bar->width(), view.width());
        EXPECT_GE(view.findChild<QWidget*>("modifierRow")->width(),
                  view.findChild<QWidget*>("modifierRow")->sizeHint().width());
        std::set<int> columns;
        for (const KeyButton* tile : view.tiles()) {
            columns.insert(tile->x());
        }
        EXPECT_GE(columns.size(), 4u);
        EXPECT_LE(view.width(), bar->width() + 2 * 4 * 90); // no width beyond what it holds
        EXPECT_LT(view.width(), 600);
    }
    QApplication::setStyle(QStyleFactory::create(previous));
}

// The popover draws the edge the settings popover has, so it does not melt into the sheet.
TEST(KeyPickerViewTest, ThePopoverHasAnEdge) {
    KeyPickerView view(false);
    view.show();
    const QImage shown = view.grab().toImage();
    const QColor background = view.palette().color(QPalette::Window);
    const QColor edge = popoverEdgeColor(view.palette());
    const double a = edge.alphaF();
    const auto blend = [a](double over, double under) { return over * a + under * (1 - a); };
    const QColor expected =
        QColor::fromRgbF(static_cast<float>(blend(edge.redF(), background.redF())),
                         static_cast<float>(blend(edge.greenF(), background.greenF())),
                         static_cast<float>(blend(edge.blueF(), background.blueF())));
    for (const QPoint point :
         {QPoint(0, shown.height() / 2), QPoint(shown.width() - 1, 10),
          QPoint(shown.width() / 2, 0), QPoint(shown.width() / 2, shown.height() - 1)}) {
        const QColor pixel = shown.pixelColor(point);
        EXPECT_NEAR(pixel.red(), expected.red(), 2) << point.x() << "," << point.y();
        EXPECT_NEAR(pixel.green(), expected.green(), 2);
        EXPECT_NEAR(pixel.blue(), expected.blue(), 2);
    }
}

// Where a box's glyph leaves its ink, vertically, as painted: the rows beside the box that
// differ from the background.
std::pair<int, int> glyphRows(QCheckBox& box, const QRect& indicator) {
    const QImage shown = box.grab().toImage();
    const QColor background = shown.pixelColor(shown.width() - 1, 0);
    int top = shown.height();
    int bottom = -1;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = indicator.right() + 3; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (std::abs(pixel.lightness() - background.lightness()) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

// ⌃ ⌥ ⇧ ⌘ beside their boxes line up: each glyph's ink is centred on its box, where the fonts
// set ⌃ high above the others.
TEST(KeyPickerViewTest, TheModifierGlyphsLineUp) {
    KeyPickerView view(true);
    view.show();
    QCoreApplication::processEvents();
    const QList<QCheckBox*> boxes = view.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 4);
    for (QCheckBox* box : boxes) {
        SCOPED_TRACE(box->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const auto [top, bottom] = glyphRows(*box, indicator);
        ASSERT_LE(top, bottom);
        EXPECT_NEAR((top + bottom) / 2.0, indicator.top() + (indicator.height() - 1) / 2.0, 1.5);
    }
}

// The picker opens under "Pick..." where it fits and leaves the sheet's buttons visible;
// otherwise beside the sheet, right then left, or above; wherever it opens, it is on the screen.
TEST(PickerPlacementTest, ThePickerOpensWhereTheSheetsButtonsStayVisible) {
    const QRect screen(0, 0, 1280, 960);
    const QSize picker(420, 390);
    struct Case {
        const char* name;
        QRect anchor;
        QRect window;
        QRect keepClear;
        QPoint expected;
    };
    const Case cases[] = {
        {"room below, the buttons elsewhere",
         {500, 100, 80, 30},
         {420, 60, 440, 330},
         {700, 900, 180, 30},
         {500, 134}},
        {"below would cover the buttons",
         {700, 330, 80, 30},
         {420, 60, 400, 330},
         {500, 350, 250, 30},
         {824, 330}},
        {"no room on the right",
         {1000, 330, 80, 30},
         {840, 60, 440, 330},
         {900, 350, 250, 30},
         {416, 330}},
        {"no room on either side",
         {300, 500, 80, 30},
         {10, 60, 1260, 500},
         {200, 540, 400, 30},
         {300, 106}},
        {"no room anywhere", {300, 200, 80, 30}, {0, 0, 1280, 960}, {0, 0, 1280, 960}, {300, 234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint origin = pickerPosition(c.anchor, c.window, c.keepClear, picker, screen);
        EXPECT_EQ(origin, c.expected);
        EXPECT_TRUE(screen.contains(QRect(origin, picker)));
    }
}

} // namespace
} // namespace velmora::ui
