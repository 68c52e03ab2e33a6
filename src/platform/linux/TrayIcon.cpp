#include "platform/linux/TrayIcon.h"

#include "ui/Symbols.h"

#include <QPainter>

namespace velmora::platform {
namespace {

const QColor plate = QColor::fromRgb(0x30, 0x30, 0x30, 0xF0);
const QColor rim = QColor::fromRgb(0xFF, 0xFF, 0xFF, 0x60);
const QColor glyph = QColor::fromRgb(0xFA, 0xFA, 0xFA);

} // namespace

QPixmap trayPixmap(bool running, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = qMax(1.0, size / 22.0);
    const QRectF bounds = QRectF(pixmap.rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(rim, line));
    painter.setBrush(plate);
    painter.drawRoundedRect(bounds, size * 0.22, size * 0.22);

    const int inner = qRound(size * 0.86);
    const QString name = running ? QStringLiteral("keyboard.fill") : QStringLiteral("keyboard");
    const int offset = (size - inner) / 2;
    painter.drawPixmap(offset, offset, ui::symbolPixmap(name, glyph, inner));
    painter.end();
    return pixmap;
}

QIcon trayIcon(bool running) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(trayPixmap(running, size));
    }
    return icon;
}

} // namespace velmora::platform
