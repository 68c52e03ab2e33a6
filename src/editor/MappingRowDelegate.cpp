#include "editor/MappingRowDelegate.h"

#include "editor/MappingListModel.h"
#include "editor/ReorderableListView.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include <cstdlib>

namespace velmora::ui {
namespace {

const QStyle& styleOf(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? *option.widget->style() : *QApplication::style();
}

const model::KeyMapping* mappingAt(const QModelIndex& index) {
    const auto* model = qobject_cast<const MappingListModel*>(index.model());
    if (model == nullptr || index.row() < 0 || index.row() >= model->rowCount()) {
        return nullptr;
    }
    return &model->mappings()[static_cast<std::size_t>(index.row())];
}

bool isCapsLockDirectHID(const QModelIndex& index) {
    const auto* model = qobject_cast<const MappingListModel*>(index.model());
    return model != nullptr && model->isCapsLockDirectHID();
}

QColor badgeColour(core::RemapPath path, const QPalette& palette) {
    switch (path) {
    case core::RemapPath::hid:
        return SystemColors::green(palette);
    case core::RemapPath::hidAndTap:
        return SystemColors::blue(palette);
    case core::RemapPath::tap:
        break;
    }
    return SystemColors::orange(palette);
}

// Some styles (Adwaita among them) give the alternate rows the colour of the others; the rows
// still alternate, by a shade of the base colour.
QColor rowColour(const QPalette& palette, bool alternate) {
    const QColor base = palette.color(QPalette::Base);
    if (!alternate) {
        return base;
    }
    const QColor given = palette.color(QPalette::AlternateBase);
    const int difference = std::abs(given.lightness() - base.lightness()) +
                           std::abs(given.hue() - base.hue()) +
                           std::abs(given.saturation() - base.saturation());
    if (difference >= 6) {
        return given;
    }
    return SystemColors::isDark(palette) ? base.lighter(112) : base.darker(104);
}

QString tooltipOf(RowPart part, core::RemapPath path) {
    switch (part) {
    case RowPart::badge:
        return toQString(core::badgeTooltip(path));
    case RowPart::editButton:
        return QStringLiteral("Edit mapping");
    case RowPart::deleteButton:
        return QStringLiteral("Delete mapping");
    default:
        return {};
    }
}

bool isControl(RowPart part) {
    return part == RowPart::checkbox || part == RowPart::editButton ||
           part == RowPart::deleteButton;
}

} // namespace

MappingRowDelegate::MappingRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QColor MappingRowDelegate::selectionTint(const QPalette& palette) {
    return withOpacity(SystemColors::accent(palette), SystemColors::isDark(palette) ? 0.25 : 0.2);
}

MappingRowLayout MappingRowDelegate::layout(const QModelIndex& index, const QRect& rect,
                                            const QStyle& style) const {
    const model::KeyMapping* mapping = mappingAt(index);
    return {mapping != nullptr ? *mapping : model::KeyMapping{}, isCapsLockDirectHID(index), rect,
            m_keycaps, metrics(style)};
}

// Asked of the style once: every row of a long list is laid out at each paint.
const RowMetrics& MappingRowDelegate::metrics(const QStyle& style) const {
    if (m_metricsStyle != &style) {
        m_metrics = RowMetrics::of(style);
        m_metricsStyle = &style;
    }
    return m_metrics;
}

QSize MappingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {0, MappingRowLayout::rowHeight(m_keycaps, metrics(styleOf(option)))};
}

bool MappingRowDelegate::isHovering(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* list = qobject_cast<const ReorderableListView*>(option.widget);
    return list != nullptr && list->hoveredRow() == index.row();
}

const QPixmap& MappingRowDelegate::symbol(const QString& name, const QColor& colour, int size,
                                          qreal devicePixelRatio) const {
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(name, colour.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    auto found = m_symbols.find(key);
    if (found == m_symbols.end()) {
        found = m_symbols.insert(key, symbolPixmap(name, colour, size, devicePixelRatio));
    }
    return *found;
}

void MappingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool alternate = option.features.testFlag(QStyleOptionViewItem::Alternate);
    painter->fillRect(option.rect, rowColour(option.palette, alternate));
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->fillRect(option.rect, selectionTint(option.palette));
    }
    const model::KeyMapping* mapping = mappingAt(index);
    if (mapping == nullptr) {
        return;
    }
    const QStyle& style = styleOf(option);
    const MappingRowLayout row(*mapping, isCapsLockDirectHID(index), option.rect, m_keycaps,
                               metrics(style));
    const bool hovering = isHovering(option, index);
    for (const RowItem& item : row.items()) {
        if (item.part == RowPart::checkbox) {
            QStyleOptionButton box;
            box.rect = item.rect;
            box.palette = option.palette;
            box.state =
                QStyle::State_Enabled | (mapping->isEnabled ? QStyle::State_On : QStyle::State_Off);
            style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        } else if (item.part == RowPart::badge) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(badgeColour(row.remapPath(), option.palette), 0.7));
            painter->drawRoundedRect(QRectF(item.rect), 3, 3);
            painter->setPen(Qt::white);
            painter->setFont(systemFont(9, QFont::Medium));
            painter->drawText(item.rect, Qt::AlignCenter, item.text);
            painter->restore();
        } else {
            paintItem(*painter, item, mapping->isEnabled, hovering, option.palette);
        }
    }
}

void MappingRowDelegate::paintItem(QPainter& painter, const RowItem& item, bool isEnabled,
                                   bool isHovering, const QPalette& palette) const {
    const QColor secondary = SystemColors::secondaryLabel(palette);
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const auto drawSymbol = [&](const QString& name, const QColor& colour, int size) {
        const QRect place(item.rect.center() - QPoint(size / 2, size / 2), QSize(size, size));
        painter.drawPixmap(place, symbol(name, colour, size, ratio));
    };
    switch (item.part) {
    case RowPart::sourceKeycap:
    case RowPart::targetKeycap:
        KeycapPainter::paint(painter, item.rect, m_keycaps.face(item.text), isEnabled, palette);
        break;
    case RowPart::arrow:
        drawSymbol(QStringLiteral("arrow.right"), secondary, MappingRowLayout::arrowSize);
        break;
    case RowPart::blockSymbol:
        drawSymbol(QStringLiteral("nosign"), isEnabled ? SystemColors::red(palette) : secondary,
                   MappingRowLayout::blockSymbolSize);
        break;
    case RowPart::blockText:
        painter.save();
        painter.setFont(systemFont(11, QFont::Medium));
        painter.setPen(isEnabled ? secondary : withOpacity(secondary, 0.7));
        painter.drawText(item.rect, Qt::AlignCenter, item.text);
        painter.restore();
        break;
    case RowPart::editButton:
        if (isHovering) {
            drawSymbol(QStringLiteral("pencil"), secondary, MappingRowLayout::buttonIconSize);
        }
        break;
    case RowPart::deleteButton:
        if (isHovering) {
            drawSymbol(QStringLiteral("trash"), SystemColors::red(palette),
                       MappingRowLayout::buttonIconSize);
        }
        break;
    case RowPart::checkbox:
    case RowPart::badge:
        break; // drawn by paint()
    }
}

bool MappingRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || mappingAt(index) == nullptr) {
        return false;
    }
    const std::optional<RowPart> part =
        layout(index, option.rect, styleOf(option)).partAt(mouse->position().toPoint());
    const bool onControl = part && isControl(*part);
    const int row = index.row();
    if (type == QEvent::MouseButtonDblClick) {
        // A quick second click on a control is one more click of it (its release counts);
        // anywhere else on the row it edits.
        if (!onControl) {
            emit editRequested(row);
        }
        return true;
    }
    if (!onControl) {
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        // The signals only ask: the store changes, and the list redraws from the event loop.
        switch (*part) {
        case RowPart::checkbox:
            emit toggleRequested(row);
            break;
        case RowPart::editButton:
            emit editRequested(row);
            break;
        default:
            emit deleteRequested(row);
            break;
        }
    }
    return true;
}

bool MappingRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || mappingAt(index) == nullptr) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const MappingRowLayout row = layout(index, option.rect, styleOf(option));
    const std::optional<RowPart> part = row.partAt(event->pos());
    const QString text = part ? tooltipOf(*part, row.remapPath()) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), row.find(*part)->rect);
    return true;
}

} // namespace velmora::ui
