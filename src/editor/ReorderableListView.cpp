#include "editor/ReorderableListView.h"

#include "ui/Palette.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

namespace velmora::ui {
namespace {

const QString rowFormat = QStringLiteral("application/x-velmora-list-row");

} // namespace

ReorderableListView::ReorderableListView(QWidget* parent)
    : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false); // Qt's own would frame a row as if the drop went onto it
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

void ReorderableListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    const auto bump = [this] {
        ++m_generation;
        setHoveredRow(-1); // found again at the pointer's next move
    };
    connect(model, &QAbstractItemModel::modelReset, this, bump);
    connect(model, &QAbstractItemModel::rowsInserted, this, bump);
    connect(model, &QAbstractItemModel::rowsRemoved, this, bump);
    connect(model, &QAbstractItemModel::rowsMoved, this, bump);
}

QMimeData* ReorderableListView::dragData(int row) const {
    auto* data = new QMimeData;
    const QString payload =
        QStringLiteral("%1:%2:%3").arg(reinterpret_cast<quintptr>(this)).arg(m_generation).arg(row);
    data->setData(rowFormat, payload.toUtf8());
    return data;
}

std::optional<int> ReorderableListView::draggedRow(const QMimeData* data) const {
    if (data == nullptr || !data->hasFormat(rowFormat)) {
        return std::nullopt;
    }
    const QStringList parts = QString::fromUtf8(data->data(rowFormat)).split(u':');
    if (parts.size() != 3 || parts[0] != QString::number(reinterpret_cast<quintptr>(this)) ||
        parts[1] != QString::number(m_generation)) {
        return std::nullopt;
    }
    bool isNumber = false;
    const int row = parts[2].toInt(&isNumber);
    if (!isNumber || model() == nullptr || row < 0 || row >= model()->rowCount(rootIndex())) {
        return std::nullopt;
    }
    return row;
}

int ReorderableListView::dropOffsetAt(const QPoint& position) const {
    const int count = model() == nullptr ? 0 : model()->rowCount(rootIndex());
    const QModelIndex under = indexAt(position);
    if (!under.isValid()) {
        if (count == 0) {
            return 0;
        }
        const QRect first = visualRect(model()->index(0, 0, rootIndex()));
        return position.y() < first.top() ? 0 : count;
    }
    const QRect rect = visualRect(under);
    return position.y() < rect.center().y() ? under.row() : under.row() + 1;
}

void ReorderableListView::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (plain && !selected.isEmpty()) {
        const int row = selected.first().row();
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            emit deleteRequested(row);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit openRequested(row);
            event->accept();
            return;
        case Qt::Key_Space:
            emit toggleRequested(row);
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void ReorderableListView::startDrag(Qt::DropActions) {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(current.row()));
    // The row as it is drawn goes along under the pointer.
    const QRect rect = visualRect(current);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(0, 0), rect.size());
        option.state |= QStyle::State_Selected;
        itemDelegateForIndex(current)->paint(&painter, option, current);
    }
    drag->setPixmap(picture);
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    hideIndicator();
}

void ReorderableListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!draggedRow(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ReorderableListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!draggedRow(event->mimeData())) {
        hideIndicator();
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event); // scrolls near the edges
    event->setDropAction(Qt::MoveAction);
    event->accept();
    showIndicator(dropOffsetAt(event->position().toPoint()));
}

void ReorderableListView::dragLeaveEvent(QDragLeaveEvent* event) {
    hideIndicator();
    QListView::dragLeaveEvent(event);
}

void ReorderableListView::dropEvent(QDropEvent* event) {
    hideIndicator();
    const std::optional<int> row = draggedRow(event->mimeData());
    if (!row) {
        event->ignore();
        return;
    }
    // The rows move through the owner's edit; startDrag removes nothing when the drag ends.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit moveRequested(*row, dropOffsetAt(event->position().toPoint()));
}

QRect ReorderableListView::indicatorRect(int offset) const {
    const int count = model() == nullptr ? 0 : model()->rowCount(rootIndex());
    if (count == 0) {
        return {};
    }
    const bool afterLast = offset >= count;
    const QRect rect =
        visualRect(model()->index(afterLast ? count - 1 : qMax(0, offset), 0, rootIndex()));
    const int y = afterLast ? rect.bottom() : rect.top() - 1;
    return {rect.left(), qBound(0, y, viewport()->height() - 2), rect.width(), 2};
}

void ReorderableListView::showIndicator(int offset) {
    if (m_dropOffset == offset) {
        return;
    }
    if (m_dropOffset) {
        viewport()->update(indicatorRect(*m_dropOffset).adjusted(0, -1, 0, 1));
    }
    m_dropOffset = offset;
    viewport()->update(indicatorRect(offset).adjusted(0, -1, 0, 1));
}

void ReorderableListView::hideIndicator() {
    if (m_dropOffset) {
        viewport()->update(indicatorRect(*m_dropOffset).adjusted(0, -1, 0, 1));
        m_dropOffset.reset();
    }
}

void ReorderableListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!m_dropOffset) {
        return;
    }
    // Over the rows, so neither of the two it runs between covers it.
    QPainter painter(viewport());
    painter.fillRect(indicatorRect(*m_dropOffset), SystemColors::accent(palette()));
}

void ReorderableListView::updateRow(int row) {
    if (model() != nullptr && row >= 0 && row < model()->rowCount(rootIndex())) {
        viewport()->update(visualRect(model()->index(row, 0, rootIndex())));
    }
}

void ReorderableListView::setHoveredRow(int row) {
    if (row == m_hoveredRow) {
        return;
    }
    updateRow(m_hoveredRow);
    m_hoveredRow = row;
    updateRow(row);
}

bool ReorderableListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHoveredRow(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

} // namespace velmora::ui
