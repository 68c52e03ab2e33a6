#include "editor/ToggleSwitch.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::ui {
namespace {

constexpr int trackWidth = 26;
constexpr int trackHeight = 15;
constexpr int labelGap = 6;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ToggleSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : labelGap + metrics.horizontalAdvance(text());
    return {trackWidth + textWidth, qMax(trackHeight, metrics.height()) + 2};
}

bool ToggleSwitch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();

    const QRectF track(0.5, (height() - trackHeight) / 2.0 + 0.5, trackWidth - 1, trackHeight - 1);
    const qreal radius = track.height() / 2.0;
    const QColor trackFill =
        isChecked() ? SystemColors::accent(colors) : withOpacity(SystemColors::gray(colors), 0.35);
    painter.setPen(QPen(SystemColors::separator(colors), 1));
    painter.setBrush(isEnabled() ? trackFill : withOpacity(trackFill, 0.5));
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobDiameter = track.height() - 2;
    const qreal knobX = isChecked() ? track.right() - 1 - knobDiameter : track.left() + 1;
    painter.setPen(QPen(withOpacity(Qt::black, 0.15), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 1, knobDiameter, knobDiameter));

    if (!text().isEmpty()) {
        painter.setPen(SystemColors::primaryLabel(colors));
        painter.setFont(font());
        const QRect textRect(trackWidth + labelGap, 0, width() - trackWidth - labelGap, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(SystemColors::accent(colors), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace velmora::ui
