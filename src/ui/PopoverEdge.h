#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace velmora::ui {

// The edge of Velmora's popovers (the settings panel, the key picker): a one-pixel line in the
// label colour at a third of its strength, drawn by the popover itself, since a style's own
// panel frame can vanish against the window below it, as it does in dark appearance.
QColor popoverEdgeColor(const QPalette& palette);
void paintPopoverEdge(QWidget& popover);

} // namespace velmora::ui
