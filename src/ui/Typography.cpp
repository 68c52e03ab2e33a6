#include "ui/Typography.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace velmora::ui {

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont headlineFont() {
    return systemFont(13, QFont::DemiBold);
}

QFont subheadlineFont() {
    return systemFont(11);
}

QFont captionFont() {
    return systemFont(10);
}

namespace {

constexpr double maxSymbolScale = 1.8;

bool isSymbol(QChar c) {
    switch (c.category()) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// Whether a font draws colour images rather than outlines (colour emoji). Reading its tables is
// costly, so each family is asked once; the answer never changes while the program runs.
bool isColourFont(const QRawFont& font) {
    static QHash<QString, bool> known; // widgets live on the main thread only
    const auto found = known.constFind(font.familyName());
    if (found != known.constEnd()) {
        return *found;
    }
    const bool colour = !font.fontTable("CBDT").isEmpty() || !font.fontTable("COLR").isEmpty() ||
                        !font.fontTable("sbix").isEmpty();
    known.insert(font.familyName(), colour);
    return colour;
}

qreal inkExtent(const QString& text, const QFont& font) {
    const QRectF ink = inkBounds(text, font);
    return std::max(ink.width(), ink.height());
}

} // namespace

QRectF inkBounds(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QRectF ink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (isColourFont(raw)) {
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            ink |= raw.pathForGlyph(glyphs[i]).boundingRect().translated(positions[i]);
        }
    }
    return ink.translated(0, -layout.lineAt(0).ascent()); // around the baseline's start
}

QFont fontForSymbols(const QFont& font, const QString& text, double reach) {
    const qreal capital = inkExtent(QStringLiteral("H"), font);
    qreal smallest = 0;
    for (const QChar c : text) {
        if (!isSymbol(c)) {
            continue;
        }
        const qreal extent = inkExtent(QString(c), font);
        if (extent > 0 && (smallest == 0 || extent < smallest)) {
            smallest = extent;
        }
    }
    if (smallest == 0 || capital == 0 || smallest >= capital * reach) {
        return font;
    }
    const double scale = std::min(maxSymbolScale, capital * reach / smallest);
    QFont larger = font;
    if (font.pixelSize() > 0) {
        larger.setPixelSize(qCeil(font.pixelSize() * scale));
    } else {
        larger.setPointSizeF(font.pointSizeF() * scale);
    }
    return larger;
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeSecondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = makeLabel(text, font, parent);
    setTextColor(*label, SystemColors::secondaryLabel(label->palette()));
    return label;
}

QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, SystemColors::separator(palette));
    line->setPalette(palette);
    return line;
}

} // namespace velmora::ui
