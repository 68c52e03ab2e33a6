#pragma once

#include "editor/KeycapPainter.h"
#include "editor/MappingRowLayout.h"

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace velmora::ui {

class MappingListModel;

// Draws the rows of the mapping list and takes their clicks, so a list of any length costs only
// the rows on screen: the background (alternating shades, and for the selected row a tint of
// the accent colour light enough that the row's own colours, its dimmed ones included, stay
// readable), the enable checkbox, the keycaps with the badge, the arrow, the target, and, on the
// row under the pointer, the edit and delete buttons. No focus frame and no look for the current
// row, so no row looks selected that is not. It changes nothing itself: it asks.
class MappingRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MappingRowDelegate(QObject* parent = nullptr);

    static QColor selectionTint(const QPalette& palette);

    // The row's parts as drawn at `rect` (the row's visual rectangle).
    MappingRowLayout layout(const QModelIndex& index, const QRect& rect, const QStyle& style) const;
    const RowMetrics& metrics(const QStyle& style) const;
    KeycapPainter& keycaps() const { return m_keycaps; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void toggleRequested(int row);
    void editRequested(int row);
    void deleteRequested(int row);

private:
    void paintItem(QPainter& painter, const RowItem& item, bool isEnabled, bool isHovering,
                   const QPalette& palette) const;
    static bool isHovering(const QStyleOptionViewItem& option, const QModelIndex& index);
    const QPixmap& symbol(const QString& name, const QColor& colour, int size,
                          qreal devicePixelRatio) const;

    mutable KeycapPainter m_keycaps;
    // Drawing a symbol reads its SVG; the rows draw the same few in the same colours.
    mutable QHash<QString, QPixmap> m_symbols;
    mutable const QStyle* m_metricsStyle = nullptr;
    mutable RowMetrics m_metrics;
};

} // namespace velmora::ui
