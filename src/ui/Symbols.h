#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velmora::ui {

// The symbol images drawn for Velmora, shipped as resources under :/symbols/<name>.svg:
// "keyboard", "keyboard.fill", "plus", "gear", "gearshape", "arrow.right", "nosign", "pencil",
// "trash", "ant", "bolt.circle.fill", "circle".
bool hasSymbol(const QString& name);

// The symbol drawn in one colour, at `size` device-independent pixels.
QPixmap symbolPixmap(const QString& name, QColor color, int size, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(const QString& name, QColor color, int size = 16);

// The symbol as a monochrome mask image, for the platform to tint (menu bar icons).
QIcon maskIcon(const QString& name);

} // namespace velmora::ui
