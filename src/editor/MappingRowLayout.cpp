#include "editor/MappingRowLayout.h"

#include "editor/KeycapPainter.h"
#include "model/ActionDescription.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <algorithm>
#include <string_view>

namespace velmora::ui {
namespace {

constexpr int horizontalMargin = 8;
constexpr int verticalInset = 4;
constexpr int spacing = 12;
constexpr int groupSpacing = 4;
constexpr int combinationSpacing = 2;
constexpr int buttonSpacing = 8;

} // namespace

RowMetrics RowMetrics::of(const QStyle& style) {
    QStyleOptionToolButton button;
    button.iconSize = QSize(MappingRowLayout::buttonIconSize, MappingRowLayout::buttonIconSize);
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.state = QStyle::State_Enabled | QStyle::State_AutoRaise;
    button.subControls = QStyle::SC_ToolButton;
    button.rect = QRect(QPoint(0, 0), button.iconSize);
    return {QSize(style.pixelMetric(QStyle::PM_IndicatorWidth),
                  style.pixelMetric(QStyle::PM_IndicatorHeight)),
            style.sizeFromContents(QStyle::CT_ToolButton, &button, button.iconSize, nullptr)};
}

QSize badgeSize(core::RemapPath path) {
    const QFontMetrics metrics(systemFont(9, QFont::Medium));
    return {metrics.horizontalAdvance(toQString(core::badgeText(path))) + 8, metrics.height() + 2};
}

int MappingRowLayout::rowHeight(KeycapPainter& keycaps, const RowMetrics& metrics) {
    const int content = std::max({keycaps.face(QStringLiteral("A")).size.height(),
                                  metrics.checkbox.height(), metrics.button.height()});
    return content + 2 * verticalInset;
}

MappingRowLayout::MappingRowLayout(const model::KeyMapping& mapping, bool isCapsLockDirectHID,
                                   const QRect& rowRect, KeycapPainter& keycaps,
                                   const RowMetrics& metrics)
    : m_remapPath(core::remapPath(mapping.sourceKey, isCapsLockDirectHID))
    , m_row(rowRect)
    , m_x(rowRect.left() + horizontalMargin) {
    m_items.reserve(10);
    add(RowPart::checkbox, metrics.checkbox);
    const KeycapFace& source = keycaps.face(toQString(mapping.sourceKey.symbol()));
    add(RowPart::sourceKeycap, source.size, source.text, spacing);
    if (mapping.isEnabled) {
        add(RowPart::badge, badgeSize(m_remapPath), toQString(core::badgeText(m_remapPath)),
            groupSpacing);
    }
    add(RowPart::arrow, {arrowSize, arrowSize}, {}, spacing);
    m_x += spacing;
    layOutTarget(mapping.targetAction, keycaps);

    // The hover buttons keep their place at the far end whether they show or not.
    const int right = rowRect.right() + 1 - horizontalMargin;
    const QSize button = metrics.button;
    const int top = rowRect.top() + (rowRect.height() - button.height()) / 2;
    const QRect remove(QPoint(right - button.width(), top), button);
    const QRect edit = remove.translated(-(button.width() + buttonSpacing), 0);
    m_items.push_back({RowPart::editButton, edit, {}});
    m_items.push_back({RowPart::deleteButton, remove, {}});
}

void MappingRowLayout::add(RowPart part, QSize size, QString text, int gapBefore) {
    m_x += gapBefore;
    const int top = m_row.top() + (m_row.height() - size.height()) / 2;
    m_items.push_back({part, QRect(QPoint(m_x, top), size), std::move(text)});
    m_x += size.width();
}

void MappingRowLayout::layOutTarget(const model::TargetAction& action, KeycapPainter& keycaps) {
    const model::ActionDescription description = model::describe(action);
    if (description.blocks) {
        add(RowPart::blockSymbol, {blockSymbolSize, blockSymbolSize});
        const QString word = toQString(model::ActionDescription::blockWord);
        const QFontMetrics metrics(systemFont(11, QFont::Medium));
        add(RowPart::blockText, {metrics.horizontalAdvance(word), metrics.height()}, word,
            groupSpacing);
        return;
    }
    int gap = 0;
    for (const std::string_view keycap : description.keycaps) {
        const KeycapFace& face = keycaps.face(toQString(keycap));
        add(RowPart::targetKeycap, face.size, face.text, gap);
        gap = combinationSpacing;
    }
}

const RowItem* MappingRowLayout::find(RowPart part) const {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [part](const RowItem& item) { return item.part == part; });
    return found == m_items.end() ? nullptr : &*found;
}

std::optional<RowPart> MappingRowLayout::partAt(const QPoint& point) const {
    for (const RowItem& item : m_items) {
        if (item.rect.contains(point)) {
            return item.part;
        }
    }
    return std::nullopt;
}

QStringList MappingRowLayout::texts(RowPart part) const {
    QStringList texts;
    for (const RowItem& item : m_items) {
        if (item.part == part) {
            texts << item.text;
        }
    }
    return texts;
}

} // namespace velmora::ui
