#include "ui/PopoverEdge.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QWidget>

namespace velmora::ui {

QColor popoverEdgeColor(const QPalette& palette) {
    return withOpacity(SystemColors::primaryLabel(palette), 0.35);
}

void paintPopoverEdge(QWidget& popover) {
    QPainter painter(&popover);
    painter.setPen(QPen(popoverEdgeColor(popover.palette()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(popover.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace velmora::ui
