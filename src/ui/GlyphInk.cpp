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
    constexpr qreal scale = 4; // finer than the screen's pixels, so the measure is not rounded
    const QFontMetricsF metrics(font);
    const qreal line = metrics.height();
    const QPointF origin(line, 2 * line);
    const QSize pixels = (QSizeF(metrics.horizontalAdvance(text) + 2 * line, 3 * line) * scale)
                             .toSize()
                             .expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(origin, text);
    }
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > 32) { // faint edges of smoothing do not count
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
    return {left / scale - origin.x(), top / scale - origin.y(), (right - left + 1) / scale,
            (bottom - top + 1) / scale};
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
