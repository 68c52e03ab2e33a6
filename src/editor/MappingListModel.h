#pragma once

#include "model/KeyMapping.h"

#include <QAbstractListModel>

#include <vector>

namespace velmora::ui {

// The rows of the mapping list as Qt's views want them: one row per mapping, in list order.
// It holds the list as last drawn, so the view's rows stay consistent between the store's
// notice of a change and the redraw that follows it; the store stays the only owner.
class MappingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit MappingListModel(QObject* parent = nullptr);

    // A reset when the ids or their order changed (rows come and go); otherwise only the rows
    // whose mapping changed are reported, so their widgets stay.
    void sync(const std::vector<model::KeyMapping>& mappings);
    const std::vector<model::KeyMapping>& mappings() const { return m_mappings; }

    void setRowHeight(int height) { m_rowHeight = height; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    std::vector<model::KeyMapping> m_mappings;
    int m_rowHeight = 32;
};

} // namespace velmora::ui
