#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora::platform {

// The status item's picture in a Linux tray. Tray hosts show icons as they are, on panels of any
// shade, and say nothing of theirs: so the keyboard is drawn light on a dark rounded plate with
// a faint light rim, which reads on light and dark panels alike. Filled while interception runs,
// outlined while it is stopped, as the menu bar's template images are.
QPixmap trayPixmap(bool running, int size);
QIcon trayIcon(bool running);

} // namespace velmora::platform
