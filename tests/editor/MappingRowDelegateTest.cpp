#include "EditorWindow.h"
#include "editor/KeycapPainter.h"
#include "ui/GlyphInk.h"
#include "ui/Typography.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace velmora::ui {
namespace {

using test::mapping;

// Rows on their own: the list, its model and the delegate, with what the delegate asks for
// counted.
struct Rows {
    explicit Rows(std::vector<model::KeyMapping> mappings, bool direct = false) {
        list.setModel(&model);
        list.setItemDelegate(&delegate);
        list.setAlternatingRowColors(true);
        list.setUniformItemSizes(true);
        model.sync(mappings);
        model.setCapsLockDirectHID(direct);
        list.resize(420, 200);
        list.show();
        QCoreApplication::processEvents();
    }
    ~Rows() { list.setItemDelegate(nullptr); }

    QModelIndex index(int row) const { return model.index(row); }
    MappingRowLayout layout(int row) const {
        return delegate.layout(index(row), list.visualRect(index(row)), *list.style());
    }
    QPoint centreOf(int row, RowPart part) const { return layout(row).find(part)->rect.center(); }
    QImage picture() { return list.viewport()->grab().toImage(); }

    MappingListModel model;
    MappingRowDelegate delegate;
    ReorderableListView list;
    QSignalSpy toggles{&delegate, &MappingRowDelegate::toggleRequested};
    QSignalSpy edits{&delegate, &MappingRowDelegate::editRequested};
    QSignalSpy deletes{&delegate, &MappingRowDelegate::deleteRequested};
};

MappingRowLayout layoutOf(const char* notation, bool direct = false) {
    static KeycapPainter keycaps;
    return {mapping(notation), direct, QRect(0, 0, 420, 36), keycaps,
            RowMetrics::of(*QApplication::style())};
}

// The larger side of the ink a text leaves in a font, fallback fonts included.
qreal inkExtent(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return std::max(path.boundingRect().width(), path.boundingRect().height());
}

// How many pixels of `rect` differ from `background`.
int pixelsUnlike(const QImage& image, const QRect& rect, const QColor& background) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += image.pixelColor(x, y) != background ? 1 : 0;
        }
    }
    return count;
}

TEST(MappingRowDelegateTest, KeycapsShowTheSourceAndTheTargetInModifierOrder) {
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
        const MappingRowLayout row = layoutOf(c.notation);
        EXPECT_EQ(row.texts(RowPart::sourceKeycap), QStringList{c.source}) << c.notation;
        EXPECT_EQ(row.texts(RowPart::targetKeycap), c.target) << c.notation;
        EXPECT_EQ(row.texts(RowPart::blockText),
                  c.target.isEmpty() ? QStringList{"Block"} : QStringList{});
        // Left to right without overlaps, the hover buttons last.
        int right = 0;
        for (const RowItem& item : row.items()) {
            EXPECT_GE(item.rect.left(), right) << c.notation;
            right = item.rect.right() + 1;
        }
        EXPECT_EQ(row.items().back().part, RowPart::deleteButton);
    }
}

// Symbol keycaps stand as tall as the letters on theirs, on keycaps of the same height.
TEST(MappingRowDelegateTest, SymbolGlyphsAreScaledToTheKeycap) {
    KeycapPainter keycaps;
    const KeycapFace& letter = keycaps.face(QStringLiteral("H"));
    const qreal capital = inkExtent(letter.text, letter.font);
    for (const char* glyph : {"⇪", "⎋", "⌘", "⌥", "⌃", "⇧"}) {
        SCOPED_TRACE(glyph);
        const KeycapFace& keycap = keycaps.face(QString::fromUtf8(glyph));
        EXPECT_GE(inkExtent(keycap.text, keycap.font), 1.05 * capital);
        EXPECT_EQ(keycap.size.height(), letter.size.height());
        QPainterPath ink;
        ink.addText(0, 0, keycap.font, keycap.text);
        EXPECT_LE(ink.boundingRect().height(), keycap.size.height() - 4);
    }
    EXPECT_EQ(keycaps.face(QStringLiteral("F5")).font, KeycapPainter::baseFont()); // letters keep
}

// The media keycaps' pictures come from the system's colour emoji font; without one they fall
// back to a monochrome glyph, and the test says which package is missing rather than counting
// pixels.
bool hasEmojiFont() {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [](const QString& family) {
        return family.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive);
    });
}

// A keycap drawn on white.
QImage keycapPicture(const KeycapFace& face) {
    QImage image(face.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    KeycapPainter::paint(painter, image.rect(), face, true, QApplication::palette());
    return image;
}

// Media keys show as colour pictures, standing taller than a letter (a picture's square looks
// smaller than a letter of its height) and within their keycap.
TEST(MappingRowDelegateTest, MediaKeycapsShowTheirPicturesAsTallAsLetters) {
    ASSERT_TRUE(hasEmojiFont()) << "this machine has no colour emoji font: install Debian's "
                                   "fonts-noto-color-emoji (scripts/install-deps.sh does)";
    KeycapPainter keycaps;
    const KeycapFace& letter = keycaps.face(QStringLiteral("H"));
    const qreal capital = inkBounds(letter.text, letter.font).height();
    for (const char* glyph : {"🔊", "🔇", "⏯", "⏭"}) {
        SCOPED_TRACE(glyph);
        const KeycapFace& keycap = keycaps.face(QString::fromUtf8(glyph));
        EXPECT_GE(paintedInkBounds(keycap.text, keycap.font).height(), 1.4 * capital);
        EXPECT_EQ(keycap.size.height(), letter.size.height());

        // Drawn where it was measured: what differs from the bare keycap is the picture.
        const QImage drawn = keycapPicture(keycap);
        const QImage bare = keycapPicture({QString(), keycap.font, std::nullopt, keycap.size});
        int top = drawn.height();
        int bottom = -1;
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                coloured += drawn.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 10);
        EXPECT_GE(bottom - top + 1, qFloor(1.4 * capital));
        EXPECT_GE(top, 1); // inside the keycap's edge
        EXPECT_LE(bottom, keycap.size.height() - 3);
    }
}

TEST(MappingRowDelegateTest, BlockShowsTheWordAndDisabledMappingsAreDimmed) {
    Rows rows({mapping("a -> block"), mapping("a -> block off")});
    const QImage image = rows.picture();
    // The darkest pixel of a part: dimmed parts draw lighter on the same light rows.
    const auto darkest = [&](int row, RowPart part) {
        const QRect rect = rows.layout(row).find(part)->rect;
        int value = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                value = std::min(value, qGray(image.pixel(x, y)));
            }
        }
        return value;
    };
    for (const RowPart part : {RowPart::blockText, RowPart::sourceKeycap}) {
        EXPECT_LT(darkest(0, part), 200);
        EXPECT_GT(darkest(1, part), darkest(0, part) + 20);
    }
}

TEST(MappingRowDelegateTest, TheBadgeTellsTheRemapPathOfEnabledMappingsOnly) {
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
        Rows rows({mapping(c.notation)}, c.direct);
        const MappingRowLayout row = rows.layout(0);
        if (!c.text) {
            EXPECT_EQ(row.find(RowPart::badge), nullptr) << c.notation;
            continue;
        }
        ASSERT_NE(row.find(RowPart::badge), nullptr) << c.notation;
        EXPECT_EQ(row.texts(RowPart::badge), QStringList{*c.text});
        // The tooltip a user gets by resting the pointer on the badge.
        QToolTip::hideText();
        const QPoint point = rows.centreOf(0, RowPart::badge);
        QHelpEvent help(QEvent::ToolTip, point, rows.list.viewport()->mapToGlobal(point));
        QApplication::sendEvent(rows.list.viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible()) << c.notation;
        EXPECT_EQ(QToolTip::text(), c.tooltip) << c.notation;
    }
}

TEST(MappingRowDelegateTest, HoverButtonsShowOnlyWhileThePointerIsOverTheRow) {
    Rows rows({mapping("a -> b"), mapping("c -> d")});
    const QColor base = rows.list.palette().color(QPalette::Base);
    const QRect edit = rows.layout(0).find(RowPart::editButton)->rect;
    const QRect remove = rows.layout(0).find(RowPart::deleteButton)->rect;
    QHoverEvent away(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
    QCoreApplication::sendEvent(rows.list.viewport(), &away); // wherever the last test left it
    EXPECT_EQ(rows.list.hoveredRow(), -1);
    EXPECT_EQ(pixelsUnlike(rows.picture(), edit, base), 0);

    const QPointF over = rows.list.visualRect(rows.index(0)).center();
    QHoverEvent enter(QEvent::HoverEnter, over, over, QPointF(-1, -1));
    QCoreApplication::sendEvent(rows.list.viewport(), &enter);
    EXPECT_EQ(rows.list.hoveredRow(), 0);
    EXPECT_GT(pixelsUnlike(rows.picture(), edit, base), 10);
    EXPECT_GT(pixelsUnlike(rows.picture(), remove, base), 10);

    // Its tooltips tell what the buttons do.
    for (const auto& [part, tip] : {std::pair{RowPart::editButton, "Edit mapping"},
                                    {RowPart::deleteButton, "Delete mapping"}}) {
        const QPoint point = rows.centreOf(0, part);
        QHelpEvent help(QEvent::ToolTip, point, rows.list.viewport()->mapToGlobal(point));
        QApplication::sendEvent(rows.list.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), tip);
    }

    // A redraw of the same row keeps the pointer's state; moving to the next row moves it.
    model::KeyMapping changed = rows.model.mappings()[0];
    changed.targetAction = mapping("a -> c").targetAction;
    rows.model.sync({changed, rows.model.mappings()[1]});
    EXPECT_EQ(rows.list.hoveredRow(), 0);
    const QPointF next = rows.list.visualRect(rows.index(1)).center();
    QHoverEvent move(QEvent::HoverMove, next, next, over);
    QCoreApplication::sendEvent(rows.list.viewport(), &move);
    EXPECT_EQ(rows.list.hoveredRow(), 1);
    EXPECT_EQ(pixelsUnlike(rows.picture(), edit, base), 0);

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), next);
    QCoreApplication::sendEvent(rows.list.viewport(), &leave);
    EXPECT_EQ(rows.list.hoveredRow(), -1);
}

TEST(MappingRowDelegateTest, ClicksOnTheCheckboxButtonsAndDoubleClicksAskForTheirActions) {
    Rows rows({mapping("a -> b"), mapping("c -> d")});
    QWidget* viewport = rows.list.viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rows.centreOf(1, RowPart::checkbox));
    ASSERT_EQ(rows.toggles.size(), 1);
    EXPECT_EQ(rows.toggles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(rows.index(1).data(Qt::CheckStateRole).toInt(), Qt::Checked); // the store flips it

    QTest::mouseClick(viewport, Qt::LeftButton, {}, rows.centreOf(0, RowPart::editButton));
    EXPECT_EQ(rows.edits.size(), 1);
    // Anywhere else on the row, the badge included, a double click edits.
    const QRect row = rows.list.visualRect(rows.index(0));
    test::doubleClick(viewport, QPoint(row.width() / 2, row.center().y()));
    EXPECT_EQ(rows.edits.size(), 2);
    test::doubleClick(viewport, rows.centreOf(0, RowPart::badge));
    EXPECT_EQ(rows.edits.size(), 3);
    // On the checkbox it stays a click of the box: it never edits.
    test::doubleClick(viewport, rows.centreOf(0, RowPart::checkbox));
    EXPECT_GT(rows.toggles.size(), 1);
    EXPECT_EQ(rows.edits.size(), 3);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, rows.centreOf(0, RowPart::deleteButton));
    ASSERT_EQ(rows.deletes.size(), 1);
    EXPECT_EQ(rows.deletes.at(0).at(0).toInt(), 0);
    // A plain click elsewhere selects the row and asks for nothing.
    const qsizetype asked = rows.edits.size() + rows.toggles.size() + rows.deletes.size();
    rows.list.selectionModel()->clear();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(row.width() / 2, row.center().y()));
    EXPECT_EQ(rows.list.selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_EQ(rows.edits.size() + rows.toggles.size() + rows.deletes.size(), asked);
}

// The model reports one edit as that edit, so the selection and the scroll position stay; it
// asks for a toggle when an accessibility tool ticks a row's box.
TEST(MappingRowDelegateTest, TheModelReportsEachEditAsWhatItIs) {
    const model::KeyMapping a = mapping("a -> b");
    const model::KeyMapping c = mapping("c -> d");
    const model::KeyMapping e = mapping("e -> f");
    const model::KeyMapping g = mapping("g -> h");
    model::KeyMapping cOff = c;
    cOff.isEnabled = false;
    struct Case {
        const char* name;
        std::vector<model::KeyMapping> after;
        const char* signal;
    };
    const Case cases[] = {
        {"insert", {a, c, g, e}, "rowsInserted"}, {"remove", {a, e}, "rowsRemoved"},
        {"move up", {e, a, c}, "rowsMoved"},      {"move down", {c, e, a}, "rowsMoved"},
        {"swap", {a, e, c}, "rowsMoved"},         {"change", {a, cOff, e}, "dataChanged"},
        {"replace", {g, c, a}, "modelReset"},     {"clear", {}, "modelReset"},
    };
    for (const Case& c0 : cases) {
        MappingListModel model;
        model.sync({a, c, e});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.sync(c0.after);
        EXPECT_EQ(model.mappings(), c0.after) << c0.name;
        const std::map<std::string, int> counts = {
            {"modelReset", reset.size()},    {"rowsInserted", inserted.size()},
            {"rowsRemoved", removed.size()}, {"rowsMoved", moved.size()},
            {"dataChanged", changed.size()},
        };
        for (const auto& [signal, count] : counts) {
            EXPECT_EQ(count, signal == c0.signal ? 1 : 0) << c0.name << ": " << signal;
        }
    }

    MappingListModel model;
    model.sync({a, cOff});
    QSignalSpy toggles(&model, &MappingListModel::toggleRequested);
    EXPECT_TRUE(model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole)); // already so
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(model.index(1).data(Qt::AccessibleTextRole).toString(), "C → D (disabled)");
}

} // namespace
} // namespace velmora::ui
