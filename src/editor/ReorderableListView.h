#pragma once

#include <QListView>

#include <cstdint>
#include <optional>

class QMimeData;

namespace velmora::ui {

// A list whose rows the user reorders by dragging and removes with the delete keys (Return opens
// the current row and Space toggles it). It changes
// nothing itself: it asks, and the owner edits the data, which then comes back through the
// model. Drags are accepted only from this view and only while its rows are the ones the drag
// started on; while one is over the list, a line shows the gap the row would land in. It keeps
// the row under the pointer for its delegate, which draws that row's hover look.
class ReorderableListView : public QListView {
    Q_OBJECT
public:
    explicit ReorderableListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // What a drag of `row` carries; public so that a drop can be replayed without a real drag.
    QMimeData* dragData(int row) const;
    // The gap a drop at `position` (viewport coordinates) lands in: 0 before the first row,
    // rowCount() after the last.
    int dropOffsetAt(const QPoint& position) const;
    // The gap the line of a drag in progress shows, if any.
    std::optional<int> dropIndicatorOffset() const { return m_dropOffset; }
    // Where the line of that gap is drawn, in viewport coordinates.
    QRect indicatorRect(int offset) const;
    // The row under the pointer, -1 for none.
    int hoveredRow() const { return m_hoveredRow; }

signals:
    void deleteRequested(int row);
    // Return or Enter on the current row, and Space on it.
    void openRequested(int row);
    void toggleRequested(int row);
    void moveRequested(int row, int toOffset);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> draggedRow(const QMimeData* data) const;
    void showIndicator(int offset);
    void hideIndicator();
    void setHoveredRow(int row);
    void updateRow(int row);

    std::optional<int> m_dropOffset;
    int m_hoveredRow = -1;
    // Bumped whenever rows come, go or move, so a drag that started on other rows is refused.
    std::uint64_t m_generation = 0;
};

} // namespace velmora::ui
