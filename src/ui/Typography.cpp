#include "ui/Typography.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainterPath>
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

// The larger side of the ink `text` leaves in `font`, fallback fonts included; zero for glyphs
// without outlines (colour emoji), which fill their size anyway.
qreal inkExtent(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    return std::max(ink.width(), ink.height());
}

} // namespace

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
