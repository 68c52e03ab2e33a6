#include "capture/KeyButton.h"

#include "ui/Palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora::ui {
namespace {

// Sizes are in device-independent pixels, the unit the tile's own size is given in.
constexpr int symbolSize = 16;
constexpr int nameSize = 9;
constexpr int lineSpacing = 2;
constexpr qreal cornerRadius = 6.0;
constexpr int namePadding = 4;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont sizedFont(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

KeyButton::KeyButton(model::KeyCode key, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_key(key)
    , m_symbol(toQString(model::symbol(key)))
    , m_name(model::symbol(key) == model::displayName(key) ? QString()
                                                           : toQString(model::displayName(key))) {
    setText(m_symbol);
    setToolTip(toQString(model::displayName(key)));
    setAccessibleName(toQString(model::displayName(key)));
    setFixedSize(tileWidth, tileHeight);
    setFocusPolicy(Qt::NoFocus); // typing stays in the search field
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

    const QFont symbolFont = sizedFont(font(), symbolSize);
    const QFont nameFont = sizedFont(font(), nameSize);
    const int symbolHeight = QFontMetrics(symbolFont).height();
    const int nameHeight = m_name.isEmpty() ? 0 : QFontMetrics(nameFont).height() + lineSpacing;
    const int top = (height() - symbolHeight - nameHeight) / 2;

    painter.setPen(SystemColors::primaryLabel(colors));
    painter.setFont(symbolFont);
    painter.drawText(QRect(0, top, width(), symbolHeight), Qt::AlignCenter, m_symbol);
    if (!m_name.isEmpty()) {
        const QFontMetrics metrics(nameFont);
        const QString shown = metrics.elidedText(m_name, Qt::ElideRight, width() - namePadding);
        painter.setPen(SystemColors::secondaryLabel(colors));
        painter.setFont(nameFont);
        painter.drawText(QRect(0, top + symbolHeight + lineSpacing, width(), metrics.height()),
                         Qt::AlignCenter, shown);
    }
}

} // namespace velmora::ui
