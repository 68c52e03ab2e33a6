#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora::ui {

// Where the key picker opens, all in screen coordinates: under its anchor (the "Pick..."
// button) where it fits on the screen and leaves `keepClear` (the sheet's Cancel and Add
// buttons) visible; else beside the anchor's window, right then left, its top at the anchor's;
// else above the anchor; and where nothing fits, under the anchor, moved onto the screen.
QPoint pickerPosition(const QRect& anchor, const QRect& window, const QRect& keepClear,
                      QSize picker, const QRect& screen);

} // namespace velmora::ui
