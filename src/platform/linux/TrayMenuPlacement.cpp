#include "platform/linux/TrayMenuPlacement.h"

#include <algorithm>

namespace velmora::platform {

QPoint trayMenuPosition(const QRect& icon, const QSize& menu, const QRect& screen) {
    const int x = std::max(screen.left(), std::min(icon.left(), screen.right() + 1 - menu.width()));
    const bool fitsBelow = icon.bottom() + 1 + menu.height() <= screen.bottom() + 1;
    const int y = fitsBelow ? icon.bottom() + 1 : icon.top() - menu.height();
    return {x, y};
}

} // namespace velmora::platform
