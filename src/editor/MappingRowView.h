#pragma once

#include "editor/RemapPath.h"
#include "model/KeyMapping.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QToolButton;

namespace velmora::ui {

class KeycapView;
class RemapBadgeView;

// One mapping of the list as a line of keycaps: the enable checkbox, the source key with the
// badge of its remap path, an arrow, the target, and while the pointer is over the row the
// edit and delete buttons. A double click anywhere on the row edits it.
class MappingRowView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onToggle;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
    };

    MappingRowView(model::KeyMapping mapping, bool isCapsLockDirectHID, Actions actions,
                   QWidget* parent = nullptr);

    // Redraws the row for a changed mapping (same row, so the hover state stays).
    void setMapping(model::KeyMapping mapping, bool isCapsLockDirectHID);

    const model::KeyMapping& mapping() const { return m_mapping; }
    core::RemapPath remapPath() const { return m_remapPath; }
    bool isHovering() const { return m_isHovering; }

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QWidget* createSourceGroup();
    QWidget* createTargetGroup();
    QWidget* createHoverButtons();
    QToolButton* makeHoverButton(const QString& symbol, const QColor& colour,
                                 const QString& tooltip, const std::function<void()>& action);
    void rebuildKeys();
    void setHovering(bool hovering);

    model::KeyMapping m_mapping;
    core::RemapPath m_remapPath;
    Actions m_actions;
    bool m_isHovering = false;

    QHBoxLayout* m_layout = nullptr;
    QCheckBox* m_checkbox = nullptr;
    QWidget* m_sourceGroup = nullptr;
    QWidget* m_targetGroup = nullptr;
    QWidget* m_hoverButtons = nullptr;
};

} // namespace velmora::ui
