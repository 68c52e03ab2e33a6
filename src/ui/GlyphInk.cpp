#include "ui/GlyphInk.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace velmora::ui {
namespace {

constexpr double maxScale = 1.8;

bool isSymbol(char32_t codePoint) {
    switch (QChar::category(codePoint)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

QRectF measure(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal margin = metrics.height();
    const QSize size(qCeil(metrics.horizontalAdvance(text) + 2 * margin),
                     qCeil(metrics.height() + 2 * margin));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QPointF baseline(margin, margin + metrics.ascent());
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(baseline, text);
    painter.end();
    int left = size.width(), top = size.height(), right = -1, bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(line[x]) > 24) { // the faint fringe of antialiasing does not count
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return QRectF(left, top, right - left + 1, bottom - top + 1).translated(-baseline);
}

qreal extent(const QRectF& ink) {
    return std::max(ink.width(), ink.height());
}

} // namespace

QRectF paintedInkBounds(const QString& text, const QFont& font) {
    // Painting is costly and the answer never changes for a font and a text.
    static QHash<QString, QRectF> known; // widgets live on the main thread only
    const QString key = font.key() + QChar(0) + text;
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    const QRectF ink = measure(text, font);
    known.insert(key, ink);
    return ink;
}

QFont fontForGlyphs(const QFont& font, const QString& text, double reach) {
    const qreal wanted = paintedInkBounds(QStringLiteral("H"), font).height() * reach;
    qreal smallest = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        if (!isSymbol(codePoint)) {
            continue;
        }
        const qreal size = extent(paintedInkBounds(QString::fromUcs4(&codePoint, 1), font));
        if (size > 0 && (smallest == 0 || size < smallest)) {
            smallest = size;
        }
    }
    if (smallest == 0 || wanted == 0 || smallest >= wanted) {
        return font;
    }
    const double scale = std::min(maxScale, wanted / smallest);
    QFont larger = font;
    if (font.pixelSize() > 0) {
        larger.setPixelSize(qCeil(font.pixelSize() * scale));
    } else {
        larger.setPointSizeF(font.pointSizeF() * scale);
    }
    return larger;
}

} // namespace velmora::ui
