/*
 * Turns successive snapshots of the mapping list into the smallest row change a Qt view can
 * follow. sync() first lets syncOneRow() look for a single insertion, removal or move by comparing
 * ids, then falls back to a reset or to a range of changed rows. Edits never start here: setData()
 * only emits a request, and the rows change when the next sync() brings the new list.
 */
#include "editor/MappingListModel.h"

#include "model/ActionDescription.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace velmora::ui {
namespace {

bool sameId(const model::KeyMapping& a, const model::KeyMapping& b) {
    return a.id == b.id;
}

// How many leading and trailing rows keep their ids, the trailing ones counted only past the
// leading ones.
std::pair<std::size_t, std::size_t> keptEnds(const std::vector<model::KeyMapping>& before,
                                             const std::vector<model::KeyMapping>& after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t head = 0;
    while (head < shorter && sameId(before[head], after[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // Stopping at shorter - head keeps a row from being counted at both ends: three unchanged rows
    // give head 3 and tail 0, not 3 and 3.
    while (tail < shorter - head &&
           sameId(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) {
        ++tail;
    }
    return {head, tail};
}

} // namespace

MappingListModel::MappingListModel(QObject* parent)
    : QAbstractListModel(parent) {}

void MappingListModel::sync(const std::vector<model::KeyMapping>& mappings) {
    if (syncOneRow(mappings)) {
        return;
    }
    // The four-iterator form also compares the lengths, so past the reset below both lists can be
    // indexed alike.
    const bool sameIds =
        std::equal(m_mappings.begin(), m_mappings.end(), mappings.begin(), mappings.end(), sameId);
    if (!sameIds) {
        beginResetModel();
        m_mappings = mappings;
        endResetModel();
        return;
    }
    // Starting past the end marks "nothing changed". With rows 1 and 3 of 5 changed, first is 1
    // and last is 3, and one report covers rows 1 to 3.
    std::size_t first = mappings.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (m_mappings[i] != mappings[i]) {
            m_mappings[i] = mappings[i];
            first = std::min(first, i);
            last = i;
        }
    }
    if (first < mappings.size()) {
        reportChangedRows(first, last + 1);
    }
}

// One row added, removed or moved, which is what a single edit of the list does.
bool MappingListModel::syncOneRow(const std::vector<model::KeyMapping>& mappings) {
    const auto [head, tail] = keptEnds(m_mappings, mappings);
    const std::size_t before = m_mappings.size();
    const std::size_t after = mappings.size();
    const int at = static_cast<int>(head);
    // From A B to A X B, head is 1 and tail is 1, which together cover the old list, so the new
    // row is at 1.
    if (after == before + 1 && head + tail == before) {
        beginInsertRows({}, at, at);
        m_mappings = mappings;
        endInsertRows();
        return true;
    }
    if (before == after + 1 && head + tail == after) {
        beginRemoveRows({}, at, at);
        m_mappings = mappings;
        endRemoveRows();
        return true;
    }
    // A move disturbs at least two rows. Adding 2 on the left also avoids an unsigned subtraction
    // that could wrap; unchanged ids leave here too, for sync() to compare contents.
    if (before != after || head + tail + 2 > before) {
        return false;
    }
    const std::size_t end = before - tail; // the changed span is [head, end)
    const auto old = m_mappings.begin();
    const auto now = mappings.begin();
    const auto span = static_cast<std::ptrdiff_t>(end - head - 1);
    const auto h = static_cast<std::ptrdiff_t>(head);
    const auto e = static_cast<std::ptrdiff_t>(end);
    int from = 0;
    int to = 0; // Qt's destination: the row the moved one goes before, counted before the move
    // Last row of the span moved to its front. From A B C D to A D B C, head is 1 and end is 4: D
    // matches and B C has shifted down by one, giving from 3, to 1.
    if (sameId(now[h], old[e - 1]) && std::equal(old + h, old + h + span, now + h + 1, sameId)) {
        from = static_cast<int>(end - 1);
        // First row of the span moved to its end. From A B C D to A C D B, this gives from 1, to
        // 4, the gap after D. A swap of two neighbours was already taken by the case above.
        to = at;
    } else if (sameId(now[e - 1], old[h]) &&
               std::equal(old + h + 1, old + e, now + h, now + h + span, sameId)) {
        from = at;
        to = static_cast<int>(end);
    } else {
        return false;
    }
    // The list has to change between the begin and end calls, since Qt adjusts its persistent
    // indexes around them.
    beginMoveRows({}, from, from, {}, to);
    m_mappings = mappings;
    endMoveRows();
    return true;
}

void MappingListModel::reportChangedRows(std::size_t first, std::size_t end) {
    // The end is exclusive here but Qt's range is inclusive, so callers must pass at least one
    // row.
    emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(end - 1)));
}

void MappingListModel::setCapsLockDirectHID(bool direct) {
    if (direct == m_isCapsLockDirectHID) {
        return;
    }
    m_isCapsLockDirectHID = direct;
    // With no rows, end - 1 would wrap around.
    if (!m_mappings.empty()) {
        reportChangedRows(0, m_mappings.size());
    }
}

int MappingListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : static_cast<int>(m_mappings.size());
}

QVariant MappingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const model::KeyMapping& mapping = m_mappings[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(mapping.id.toString());
    case Qt::CheckStateRole:
        return mapping.isEnabled ? Qt::Checked : Qt::Unchecked;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const std::string text = std::string(mapping.sourceKey.symbol()) + " → " +
                                 model::describe(mapping.targetAction).symbols() +
                                 (mapping.isEnabled ? "" : " (disabled)");
        return QString::fromStdString(text);
    }
    default:
        return {};
    }
}

bool MappingListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) {
        return false;
    }
    const bool wanted = value.toInt() == Qt::Checked;
    if (wanted != m_mappings[static_cast<std::size_t>(index.row())].isEnabled) {
        emit toggleRequested(index.row()); // the store flips the flag; the row follows it
    }
    return true;
}

Qt::ItemFlags MappingListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled; // drops land between rows, never on one
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsUserCheckable;
}

} // namespace velmora::ui
