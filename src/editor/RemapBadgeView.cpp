#include "editor/RemapBadgeView.h"

#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QPainter>

namespace velmora::ui {
namespace {} // namespace

RemapBadgeView::RemapBadgeView(core::RemapPath path, QWidget* parent)
    : QWidget(parent)
    , m_path(path) {
    setFont(systemFont(9, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(toQString(core::badgeTooltip(m_path)));
}

void RemapBadgeView::setPath(core::RemapPath path) {
    if (path == m_path) {
        return;
    }
    m_path = path;
    setToolTip(toQString(core::badgeTooltip(m_path)));
    updateGeometry();
    update();
}

QString RemapBadgeView::text() const {
    return toQString(core::badgeText(m_path));
}

QColor RemapBadgeView::colour() const {
    switch (m_path) {
    case core::RemapPath::hid:
        return SystemColors::green(palette());
    case core::RemapPath::hidAndTap:
        return SystemColors::blue(palette());
    case core::RemapPath::tap:
        break;
    }
    return SystemColors::orange(palette());
}

QSize RemapBadgeView::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 2};
}

void RemapBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour(), 0.7));
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora::ui
