#include "editor/MappingListModel.h"

#include "model/RecordedKey.h"

#include <QSize>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace velmora::ui {
namespace {

bool sameIds(const std::vector<model::KeyMapping>& a, const std::vector<model::KeyMapping>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; });
}

std::string targetText(const model::TargetAction& action) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, model::TargetAction::Block>) {
                return "Block";
            } else if constexpr (std::is_same_v<Case, model::TargetAction::Key>) {
                return std::string(model::symbol(value.key));
            } else {
                return model::RecordedKey{model::SourceKey::regular(value.key), value.modifiers}
                    .displayString();
            }
        },
        action.value());
}

} // namespace

MappingListModel::MappingListModel(QObject* parent)
    : QAbstractListModel(parent) {}

void MappingListModel::sync(const std::vector<model::KeyMapping>& mappings) {
    if (!sameIds(m_mappings, mappings)) {
        beginResetModel();
        m_mappings = mappings;
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (m_mappings[i] != mappings[i]) {
            m_mappings[i] = mappings[i];
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
    }
}

int MappingListModel::rowCount(const QModelIndex& parent) const {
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
    case Qt::SizeHintRole:
        return QSize(0, m_rowHeight);
    case Qt::AccessibleTextRole: {
        const std::string text = std::string(mapping.sourceKey.symbol()) + " → " +
                                 targetText(mapping.targetAction) +
                                 (mapping.isEnabled ? "" : " (disabled)");
        return QString::fromStdString(text);
    }
    default:
        // The row widget draws everything; the delegate only paints the row's background.
        return {};
    }
}

Qt::ItemFlags MappingListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled; // drops land between rows, never on one
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace velmora::ui
