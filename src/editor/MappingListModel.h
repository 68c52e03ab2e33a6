#pragma once

#include "model/KeyMapping.h"

#include <QAbstractListModel>

#include <vector>

namespace velmora::ui {

// The rows of the mapping list as Qt's views want them: one row per mapping, in list order.
// It holds the list as last drawn, so the view's rows stay consistent between the store's
// notice of a change and the redraw that follows it; the store stays the only owner. The rows
// are drawn by MappingRowDelegate from mappings().
class MappingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit MappingListModel(QObject* parent = nullptr);

    // Reports the change as Qt's views follow it best: one row added, removed or moved as
    // such (the selection and the scroll position stay), the rows whose mapping changed as
    // changed, anything else as a reset.
    void sync(const std::vector<model::KeyMapping>& mappings);
    const std::vector<model::KeyMapping>& mappings() const { return m_mappings; }

    // The store's one Caps Lock flag, which every Caps Lock row's badge shows.
    void setCapsLockDirectHID(bool direct);
    bool isCapsLockDirectHID() const { return m_isCapsLockDirectHID; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Ticking a row's box through the model (accessibility tools do) asks for the toggle.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

signals:
    void toggleRequested(int row);

private:
    bool syncOneRow(const std::vector<model::KeyMapping>& mappings);
    void reportChangedRows(std::size_t first, std::size_t end);

    std::vector<model::KeyMapping> m_mappings;
    bool m_isCapsLockDirectHID = false;
};

} // namespace velmora::ui
