#include "editor/MappingRowView.h"

#include "editor/KeycapView.h"
#include "editor/RemapBadgeView.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <type_traits>
#include <variant>

namespace velmora::ui {
namespace {

QHBoxLayout* makeRow(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* makeSymbolLabel(const QString& symbol, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, colour, size, label->devicePixelRatioF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

MappingRowView::MappingRowView(model::KeyMapping mapping, bool isCapsLockDirectHID, Actions actions,
                               QWidget* parent)
    : QWidget(parent)
    , m_mapping(std::move(mapping))
    , m_remapPath(core::remapPath(m_mapping.sourceKey, isCapsLockDirectHID))
    , m_actions(std::move(actions)) {
    setAttribute(Qt::WA_Hover);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(12);

    m_checkbox = new QCheckBox(this);
    m_checkbox->setObjectName(QStringLiteral("enabledCheckbox"));
    m_checkbox->setFocusPolicy(Qt::NoFocus);
    m_checkbox->setAccessibleName(QStringLiteral("Enabled"));
    connect(m_checkbox, &QCheckBox::clicked, this, [this] {
        // The store flips the flag; the box shows what the mapping says until the list redraws.
        m_checkbox->setChecked(m_mapping.isEnabled);
        if (m_actions.onToggle) {
            m_actions.onToggle();
        }
    });
    m_layout->addWidget(m_checkbox);
    rebuildKeys();
}

void MappingRowView::setMapping(model::KeyMapping mapping, bool isCapsLockDirectHID) {
    const core::RemapPath path = core::remapPath(mapping.sourceKey, isCapsLockDirectHID);
    if (mapping == m_mapping && path == m_remapPath) {
        return;
    }
    m_mapping = std::move(mapping);
    m_remapPath = path;
    rebuildKeys();
}

// Everything after the checkbox depends on the mapping; it is small, so it is made afresh. Never
// called from inside one of the row's own handlers (the list redraws from the event loop), so
// the old parts can go at once.
void MappingRowView::rebuildKeys() {
    m_checkbox->setChecked(m_mapping.isEnabled);
    while (m_layout->count() > 1) {
        QLayoutItem* item = m_layout->takeAt(1);
        delete item->widget();
        delete item;
    }
    m_sourceGroup = createSourceGroup();
    m_layout->addWidget(m_sourceGroup);
    m_layout->addWidget(makeSymbolLabel(QStringLiteral("arrow.right"),
                                        SystemColors::secondaryLabel(palette()), 10, this));
    m_targetGroup = createTargetGroup();
    m_layout->addWidget(m_targetGroup);
    m_layout->addStretch(1);
    m_hoverButtons = createHoverButtons();
    m_layout->addWidget(m_hoverButtons);
}

QWidget* MappingRowView::createSourceGroup() {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("sourceGroup"));
    // Not transparent for the mouse, unlike its keycaps: the badge must be found under the
    // pointer to show its tooltip. Presses it ignores still reach the row.
    QHBoxLayout* layout = makeRow(group, 4);
    layout->addWidget(new KeycapView(toQString(m_mapping.sourceKey.symbol()), m_mapping.isEnabled,
                                     24, 20, group));
    if (m_mapping.isEnabled) {
        layout->addWidget(new RemapBadgeView(m_remapPath, group));
    }
    return group;
}

QWidget* MappingRowView::createTargetGroup() {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("targetGroup"));
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool enabled = m_mapping.isEnabled;
    std::visit(
        [&](const auto& action) {
            using Case = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Case, model::TargetAction::Block>) {
                QHBoxLayout* layout = makeRow(group, 4);
                const QColor secondary = SystemColors::secondaryLabel(palette());
                layout->addWidget(
                    makeSymbolLabel(QStringLiteral("nosign"),
                                    enabled ? SystemColors::red(palette()) : secondary, 11, group));
                QLabel* text =
                    makeLabel(QStringLiteral("Block"), systemFont(11, QFont::Medium), group);
                setTextColor(*text, enabled ? secondary : withOpacity(secondary, 0.7));
                layout->addWidget(text);
            } else if constexpr (std::is_same_v<Case, model::TargetAction::Key>) {
                makeRow(group, 0)->addWidget(
                    new KeycapView(toQString(model::symbol(action.key)), enabled, 24, 20, group));
            } else {
                QHBoxLayout* layout = makeRow(group, 2);
                const model::Modifiers& m = action.modifiers;
                const std::pair<bool, const char*> glyphs[] = {
                    {m.control, "⌃"}, {m.option, "⌥"}, {m.shift, "⇧"}, {m.command, "⌘"}};
                for (const auto& [isSet, glyph] : glyphs) {
                    if (isSet) {
                        layout->addWidget(
                            new KeycapView(QString::fromUtf8(glyph), enabled, 24, 20, group));
                    }
                }
                layout->addWidget(
                    new KeycapView(toQString(model::symbol(action.key)), enabled, 24, 20, group));
            }
        },
        m_mapping.targetAction.value());
    return group;
}

QToolButton* MappingRowView::makeHoverButton(const QString& symbol, const QColor& colour,
                                             const QString& tooltip,
                                             const std::function<void()>& action) {
    auto* button = new QToolButton(m_hoverButtons);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(symbolIcon(symbol, colour, 14));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    connect(button, &QToolButton::clicked, this, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

QWidget* MappingRowView::createHoverButtons() {
    m_hoverButtons = new QWidget(this);
    m_hoverButtons->setObjectName(QStringLiteral("hoverButtons"));
    QHBoxLayout* layout = makeRow(m_hoverButtons, 8);
    QToolButton* edit =
        makeHoverButton(QStringLiteral("pencil"), SystemColors::secondaryLabel(palette()),
                        QStringLiteral("Edit mapping"), m_actions.onEdit);
    edit->setObjectName(QStringLiteral("editButton"));
    QToolButton* remove = makeHoverButton(QStringLiteral("trash"), SystemColors::red(palette()),
                                          QStringLiteral("Delete mapping"), m_actions.onDelete);
    remove->setObjectName(QStringLiteral("deleteButton"));
    layout->addWidget(edit);
    layout->addWidget(remove);
    // The row keeps its height and the spacer its width whether the buttons show or not.
    QSizePolicy policy = m_hoverButtons->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_hoverButtons->setSizePolicy(policy);
    m_hoverButtons->setVisible(m_isHovering);
    return m_hoverButtons;
}

void MappingRowView::setHovering(bool hovering) {
    if (hovering == m_isHovering) {
        return;
    }
    m_isHovering = hovering;
    m_hoverButtons->setVisible(hovering);
}

bool MappingRowView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        setHovering(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MappingRowView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (m_actions.onEdit) {
        m_actions.onEdit();
    }
}

} // namespace velmora::ui
