#include "editor/KeycapPainter.h"

#include "ui/GlyphInk.h"
#include "ui/Palette.h"
#include "ui/Typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace velmora::ui {
namespace {

constexpr int horizontalInset = 4;
constexpr qreal cornerRadius = 4;
constexpr qreal shadowOffset = 0.5;
constexpr double maxPictureScale = 1.8;

// A colour picture (an emoji such as 🔊) leaves no outline ink, yet draws pixels.
bool isPicture(const QString& text, const QFont& font) {
    return !text.trimmed().isEmpty() && inkBounds(text, font).isEmpty() &&
           !paintedInkBounds(text, font).isEmpty();
}

// Emoji fonts draw their pictures at sizes of their own, which look small beside a capital;
// the picture is made larger, within the keycap.
QFont fontForPicture(const QFont& font, const QString& text) {
    const qreal capital = inkBounds(QStringLiteral("H"), font).height();
    const qreal picture = paintedInkBounds(text, font).height();
    const qreal wanted =
        std::min(capital * KeycapPainter::pictureReach, KeycapPainter::labelHeight - 4.0);
    if (capital <= 0 || picture <= 0 || picture >= wanted) {
        return font;
    }
    QFont larger = font;
    larger.setPixelSize(qCeil(font.pixelSize() * std::min(maxPictureScale, wanted / picture)));
    return larger;
}

} // namespace

QFont KeycapPainter::baseFont() {
    return systemFont(11, QFont::Medium);
}

const KeycapFace& KeycapPainter::face(const QString& text) {
    auto found = m_faces.find(text);
    if (found == m_faces.end()) {
        found = m_faces.insert(text, measure(text));
    }
    return *found;
}

KeycapFace KeycapPainter::measure(const QString& text) {
    const QFont base = baseFont();
    // Symbol glyphs (⇪, ⎋, ⌘) are scaled to stand as tall as a letter on the keycap, pictures
    // (🔊, ⏯) too; the keycap keeps the height of a letter's.
    KeycapFace face{text, fontForSymbols(base, text, symbolReach), std::nullopt, {}};
    if (face.font != base) {
        // A larger glyph is centred by its ink: its line would not fit the keycap.
        face.scaledInk = inkBounds(text, face.font);
    } else if (isPicture(text, base)) {
        face.font = fontForPicture(base, text);
        if (face.font != base) {
            face.scaledInk = paintedInkBounds(text, face.font);
        }
    }
    const int labelWidth = qMax(minWidth, QFontMetrics(face.font).horizontalAdvance(text));
    const int height = qMax(labelHeight, QFontMetrics(base).height());
    // One more pixel below for the shadow.
    face.size = {labelWidth + 2 * horizontalInset, height + 1};
    return face;
}

void KeycapPainter::paint(QPainter& painter, const QRect& rect, const KeycapFace& face,
                          bool isEnabled, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double dim = isEnabled ? 1.0 : 0.5;

    const QRectF cap = QRectF(rect).adjusted(0.5, 0.5, -0.5, -1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, isEnabled ? 0.1 : 0.05));
    painter.drawRoundedRect(cap.translated(0, shadowOffset + 0.5), cornerRadius, cornerRadius);

    painter.setPen(QPen(withOpacity(SystemColors::separator(palette), dim), 1));
    painter.setBrush(withOpacity(SystemColors::controlBackground(palette), dim));
    painter.drawRoundedRect(cap, cornerRadius, cornerRadius);

    painter.setPen(isEnabled ? SystemColors::primaryLabel(palette)
                             : SystemColors::secondaryLabel(palette));
    painter.setFont(face.font);
    if (face.scaledInk) {
        painter.drawText(cap.center() - face.scaledInk->center(), face.text);
    } else {
        painter.drawText(cap, Qt::AlignCenter, face.text);
    }
    painter.restore();
}

} // namespace velmora::ui
