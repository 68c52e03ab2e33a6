#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora::platform {

// Where the tray icon's menu opens: just under the icon, its left edge at the icon's, as a menu
// bar's menu hangs from its item; above the icon where the panel sits at the bottom of the
// screen; moved sideways only as far as the screen's edge demands. Never over the icon.
QPoint trayMenuPosition(const QRect& icon, const QSize& menu, const QRect& screen);

} // namespace velmora::platform
