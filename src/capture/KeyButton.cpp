#include "capture/KeyButton.h"

#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora::ui {
namespace {

// Sizes are in device-independent pixels, the unit the tile's own size is given in.
constexpr int symbolSize = 16;
constexpr int nameSize = 9;
constexpr int lineSpacing = 2;
constexpr qreal cornerRadius = 6.0;
constexpr int textPadding = 2;

} // namespace

KeyButton::KeyButton(model::KeyCode key, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_key(key)
    , m_symbol(toQString(model::symbol(key)))
    , m_name(model::symbol(key) == model::displayName(key) ? QString()
                                                           : toQString(model::displayName(key)))
    // A glyph such as ⌃ or ⎋ draws small in most fonts: it is made as tall as a letter.
    , m_symbolFont(fontForSymbols(systemFont(symbolSize), m_symbol, 1.0)) {
    setText(m_symbol);
    setToolTip(toQString(model::displayName(key)));
    setAccessibleName(toQString(model::displayName(key)));
    setFixedSize(tileWidth, tileHeight);
    setFocusPolicy(Qt::StrongFocus); // a keyboard user reaches every key
    setCursor(Qt::PointingHandCursor);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

void KeyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();

    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(tile, SystemColors::controlBackground(colors));
    if (isDown()) {
        painter.fillPath(tile, withOpacity(SystemColors::accent(colors), 0.15));
    }
    painter.strokePath(tile, QPen(SystemColors::separator(colors), 1.0));
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius - 1,
                            cornerRadius - 1);
        painter.strokePath(ring, QPen(SystemColors::accent(colors), 2.0));
    }

    const QFont& symbolFont = m_symbolFont;
    const QFont nameFont = systemFont(nameSize);
    const int textWidth = width() - 2 * textPadding;
    // Long names that serve as their own symbol ("Page Down") wrap onto a second line.
    const int symbolFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const int symbolHeight =
        QFontMetrics(symbolFont)
            .boundingRect(QRect(0, 0, textWidth, height()), symbolFlags, m_symbol)
            .height();
    const int nameHeight = m_name.isEmpty() ? 0 : QFontMetrics(nameFont).height() + lineSpacing;
    const int top = std::max(0, (height() - symbolHeight - nameHeight) / 2);

    painter.setPen(SystemColors::primaryLabel(colors));
    painter.setFont(symbolFont);
    painter.drawText(QRect(textPadding, top, textWidth, symbolHeight), symbolFlags, m_symbol);
    if (!m_name.isEmpty()) {
        const QFontMetrics metrics(nameFont);
        const QString shown = metrics.elidedText(m_name, Qt::ElideRight, textWidth);
        painter.setPen(SystemColors::secondaryLabel(colors));
        painter.setFont(nameFont);
        painter.drawText(
            QRect(textPadding, top + symbolHeight + lineSpacing, textWidth, metrics.height()),
            Qt::AlignCenter, shown);
    }
}

} // namespace velmora::ui
