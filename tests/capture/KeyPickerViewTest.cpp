#include "capture/KeyPickerView.h"

#include "capture/KeyButton.h"
#include "model/KeyCode.h"
#include "ui/Palette.h"
#include "ui/Typography.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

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

} // namespace
} // namespace velmora::ui
