#include "EditorWindow.h"
#include "editor/KeycapView.h"
#include "editor/RemapBadgeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainterPath>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

using test::mapping;

QStringList keycapTexts(const QWidget* group) {
    QStringList texts;
    for (const KeycapView* keycap : group->findChildren<KeycapView*>()) {
        texts << keycap->text();
    }
    return texts;
}

QWidget* group(const MappingRowView& row, const char* name) {
    return row.findChild<QWidget*>(QString::fromLatin1(name));
}

RemapBadgeView* badge(const MappingRowView& row) {
    return row.findChild<RemapBadgeView*>();
}

QLabel* blockLabel(const MappingRowView& row) {
    for (QLabel* label : group(row, "targetGroup")->findChildren<QLabel*>()) {
        if (label->text() == "Block") {
            return label;
        }
    }
    return nullptr;
}

// The tooltip a user gets by resting the pointer on `widget`: Qt asks the widget under the
// pointer (mouse-transparent ones do not count) and then its parents until one has a tooltip.
QString tooltipOver(QWidget& row, const QWidget& widget) {
    const QPoint point = widget.mapTo(&row, widget.rect().center());
    QWidget* under = row.childAt(point);
    if (under == nullptr) {
        under = &row;
    }
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, under->mapFrom(&row, point), row.mapToGlobal(point));
    QApplication::sendEvent(under, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The larger side of the ink a text leaves in a font, fallback fonts included.
qreal inkExtent(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return std::max(path.boundingRect().width(), path.boundingRect().height());
}

QWidget* hoverButtons(const MappingRowView& row) {
    return row.findChild<QWidget*>(QStringLiteral("hoverButtons"));
}

TEST(MappingRowViewTest, KeycapsShowTheSourceAndTheTargetInModifierOrder) {
    struct Case {
        const char* notation;
        QString source;
        QStringList target;
    };
    const Case cases[] = {
        {"capsLock -> escape", "⇪", {"⎋"}},
        {"a -> f5", "A", {"F5"}},
        {"a -> cmd+shift+k", "A", {"⇧", "⌘", "K"}},
        {"a -> cmd+shift+opt+ctrl+k", "A", {"⌃", "⌥", "⇧", "⌘", "K"}},
        {"a -> none+k", "A", {"K"}}, // a combination without modifiers shows the key alone
        {"sys.volumeUp -> b", "🔊", {"B"}},
        {"a -> block", "A", {}},
    };
    for (const Case& c : cases) {
        const MappingRowView row(mapping(c.notation), false, {});
        EXPECT_EQ(keycapTexts(group(row, "sourceGroup")), QStringList{c.source}) << c.notation;
        EXPECT_EQ(keycapTexts(group(row, "targetGroup")), c.target) << c.notation;
    }
}

// Symbol keycaps stand as tall as the letters on theirs, on keycaps of the same height.
TEST(MappingRowViewTest, SymbolGlyphsAreScaledToTheKeycap) {
    const KeycapView letter(QStringLiteral("H"), true);
    const qreal capital = inkExtent(letter.text(), letter.drawnFont());
    for (const char* glyph : {"⇪", "⎋", "⌘", "⌥", "⌃", "⇧"}) {
        SCOPED_TRACE(glyph);
        const KeycapView keycap(QString::fromUtf8(glyph), true);
        EXPECT_GE(inkExtent(keycap.text(), keycap.drawnFont()), 1.05 * capital);
        EXPECT_EQ(keycap.sizeHint().height(), letter.sizeHint().height());
        QPainterPath ink;
        ink.addText(0, 0, keycap.drawnFont(), keycap.text());
        EXPECT_LE(ink.boundingRect().height(), keycap.sizeHint().height() - 4);
    }
    const KeycapView word(QStringLiteral("F5"), true);
    EXPECT_EQ(word.drawnFont(), word.font()); // letters keep their size
}

// Media keys show as colour emoji; sizing the symbol glyphs must leave them drawn.
TEST(MappingRowViewTest, MediaKeycapsShowTheirPictures) {
    for (const char* glyph : {"⏯", "⏭", "⏯"}) {
        SCOPED_TRACE(glyph);
        KeycapView keycap(QString::fromUtf8(glyph), true);
        keycap.resize(keycap.sizeHint());
        const QImage image = keycap.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                coloured += pixel.hsvSaturation() > 80 && pixel.value() > 60 ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 10);
    }
}

TEST(MappingRowViewTest, BlockShowsTheWordAndDisabledMappingsAreDimmed) {
    const MappingRowView enabled(mapping("a -> block"), false, {});
    const MappingRowView disabled(mapping("a -> block off"), false, {});
    const QLabel* onText = blockLabel(enabled);
    const QLabel* offText = blockLabel(disabled);
    ASSERT_NE(onText, nullptr);
    ASSERT_NE(offText, nullptr);
    EXPECT_LT(offText->palette().color(QPalette::WindowText).alphaF(),
              onText->palette().color(QPalette::WindowText).alphaF());
    for (const KeycapView* keycap : enabled.findChildren<KeycapView*>()) {
        EXPECT_TRUE(keycap->isKeyEnabled());
    }
    for (const KeycapView* keycap : disabled.findChildren<KeycapView*>()) {
        EXPECT_FALSE(keycap->isKeyEnabled());
    }
}

TEST(MappingRowViewTest, TheBadgeTellsTheRemapPathOfEnabledMappingsOnly) {
    struct Case {
        const char* notation;
        bool direct;
        std::optional<QString> text;
        QString tooltip;
    };
    const Case cases[] = {
        {"capsLock -> leftControl", true, "HID",
         "Direct HID-layer remapping (instant, works without app)"},
        {"capsLock -> cmd+c", false, "HID+Tap", "HID-layer + event tap (for combinations/block)"},
        {"a -> b", true, "Tap", "Event tap interception (requires app running)"},
        {"a -> b", false, "Tap", "Event tap interception (requires app running)"},
        {"capsLock -> escape off", true, std::nullopt, {}},
        {"a -> b off", false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        MappingRowView row(mapping(c.notation), c.direct, {});
        row.resize(400, row.sizeHint().height());
        row.show();
        const RemapBadgeView* shown = badge(row);
        if (!c.text) {
            EXPECT_EQ(shown, nullptr) << c.notation;
            continue;
        }
        ASSERT_NE(shown, nullptr) << c.notation;
        EXPECT_EQ(shown->text(), *c.text);
        EXPECT_EQ(tooltipOver(row, *shown), c.tooltip) << c.notation;
    }
}

TEST(MappingRowViewTest, HoverButtonsShowOnlyWhileThePointerIsOverTheRow) {
    MappingRowView row(mapping("a -> b"), false, {});
    row.show();
    EXPECT_FALSE(row.isHovering());
    EXPECT_FALSE(hoverButtons(row)->isVisible());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    EXPECT_TRUE(hoverButtons(row)->isVisible());
    EXPECT_EQ(row.findChild<QToolButton*>("editButton")->toolTip(), "Edit mapping");
    EXPECT_EQ(row.findChild<QToolButton*>("deleteButton")->toolTip(), "Delete mapping");

    // A redraw of the same row keeps the pointer's state.
    row.setMapping(mapping("a -> c"), false);
    EXPECT_TRUE(hoverButtons(row)->isVisible());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(hoverButtons(row)->isVisible());

    QHoverEvent hoverEnter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QCoreApplication::sendEvent(&row, &hoverEnter);
    EXPECT_TRUE(hoverButtons(row)->isVisible());
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &hoverLeave);
    EXPECT_FALSE(hoverButtons(row)->isVisible());
}

TEST(MappingRowViewTest, ButtonsCheckboxAndDoubleClickCallTheirActions) {
    int toggles = 0;
    int edits = 0;
    int deletes = 0;
    MappingRowView row(mapping("a -> b"), false,
                       {.onToggle = [&] { ++toggles; },
                        .onEdit = [&] { ++edits; },
                        .onDelete = [&] { ++deletes; }});
    row.resize(400, row.sizeHint().height());
    row.show();

    auto* checkbox = row.findChild<QCheckBox*>("enabledCheckbox");
    checkbox->click();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(checkbox->isChecked()); // the store flips the flag, not the box

    row.findChild<QToolButton*>("editButton")->click();
    EXPECT_EQ(edits, 1);
    QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(row.width() / 2, row.height() / 2));
    EXPECT_EQ(edits, 2);
    // On the badge, through the window as the pointer does: the badge passes it to the row.
    const RemapBadgeView* shown = badge(row);
    QTest::mouseDClick(row.windowHandle(), Qt::LeftButton, {},
                       shown->mapTo(&row, shown->rect().center()));
    EXPECT_EQ(edits, 3);

    row.findChild<QToolButton*>("deleteButton")->click();
    EXPECT_EQ(deletes, 1);
}

} // namespace
} // namespace velmora::ui
