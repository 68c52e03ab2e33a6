#include "editor/ReorderableListView.h"

#include "ui/Palette.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>

namespace velmora::ui {
namespace {

const QString rowFormat = QStringLiteral("application/x-velmora-list-row");

} // namespace

ReorderableListView::ReorderableListView(QWidget* parent)
    : QListView(parent)
    , m_indicator(new QFrame(viewport())) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false); // the row widgets would cover Qt's own; ours sits on top
    m_indicator->setFixedHeight(2);
    m_indicator->setAutoFillBackground(true);
    QPalette palette = m_indicator->palette();
    palette.setColor(QPalette::Window, SystemColors::accent(palette));
    m_indicator->setPalette(palette);
    m_indicator->hide();
}

void ReorderableListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    const auto bump = [this] { ++m_generation; };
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
    const bool isDeleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (isDeleteKey && plain) {
        const QModelIndexList selected =
            selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        if (!selected.isEmpty()) {
            emit deleteRequested(selected.first().row());
            event->accept();
            return;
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
    if (QWidget* row = indexWidget(current)) {
        const QPixmap picture = row->grab();
        drag->setPixmap(picture);
        drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    }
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

void ReorderableListView::showIndicator(int offset) {
    const int count = model()->rowCount(rootIndex());
    if (count == 0) {
        hideIndicator();
        return;
    }
    const bool afterLast = offset >= count;
    const QRect rect = visualRect(model()->index(afterLast ? count - 1 : offset, 0, rootIndex()));
    const int y = afterLast ? rect.bottom() : rect.top() - 1;
    m_indicator->setGeometry(rect.left(), qMax(0, y), rect.width(), 2);
    m_indicator->raise();
    m_indicator->show();
}

void ReorderableListView::hideIndicator() {
    m_indicator->hide();
}

} // namespace velmora::ui
