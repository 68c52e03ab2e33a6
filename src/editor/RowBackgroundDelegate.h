#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

namespace velmora::ui {

// Paints the background of the mapping list's rows, under the row widgets that draw the rest:
// the alternating shades, and for the selected row a tint of the accent colour light enough
// that the row's own colours (its dimmed ones included) stay readable in light and dark
// appearance. Nothing else: no focus frame and no look for the current or the hovered row, so
// no row looks selected that is not.
class RowBackgroundDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor selectionTint(const QPalette& palette);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace velmora::ui
