#pragma once

#include "editor/RemapPath.h"
#include "model/KeyMapping.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QStyle;

namespace velmora::ui {

class KeycapPainter;

// The parts of a mapping row, left to right.
enum class RowPart {
    checkbox,     // the enable checkbox
    sourceKeycap, // the source key
    badge,        // how the mapping is carried out; enabled mappings only
    arrow,
    targetKeycap, // one per modifier of a combination, then the key
    blockSymbol,  // a block target: the "nosign" symbol and the word
    blockText,
    editButton, // the hover buttons: drawn only while the pointer is over the row
    deleteButton,
};

// One part of a row and where it lies; `text` is what it shows (a keycap's text, the badge's,
// "Block").
struct RowItem {
    RowPart part;
    QRect rect;
    QString text;
};

// The sizes of a row's controls in one style: the checkbox's indicator and the borderless
// button of an icon (the hover buttons look like the style's own).
struct RowMetrics {
    QSize checkbox;
    QSize button;

    static RowMetrics of(const QStyle& style);
};

// Where each part of one mapping's row lies in the row's rectangle: a line of keycaps with the
// checkbox before them and the hover buttons at the far end, each centred vertically. The
// delegate draws from it and finds under the pointer what was clicked or asked about.
class MappingRowLayout {
public:
    MappingRowLayout(const model::KeyMapping& mapping, bool isCapsLockDirectHID,
                     const QRect& rowRect, KeycapPainter& keycaps, const RowMetrics& metrics);

    // The height of every row, whatever it shows.
    static int rowHeight(KeycapPainter& keycaps, const RowMetrics& metrics);

    const std::vector<RowItem>& items() const { return m_items; }
    const RowItem* find(RowPart part) const;
    // The part under `point`, if any: the row's gaps belong to none.
    std::optional<RowPart> partAt(const QPoint& point) const;
    QStringList texts(RowPart part) const;
    core::RemapPath remapPath() const { return m_remapPath; }

    static constexpr int buttonIconSize = 14;
    static constexpr int arrowSize = 10;
    static constexpr int blockSymbolSize = 11;

private:
    void add(RowPart part, QSize size, QString text = {}, int gapBefore = 0);
    void layOutTarget(const model::TargetAction& action, KeycapPainter& keycaps);

    core::RemapPath m_remapPath;
    QRect m_row;
    int m_x;
    std::vector<RowItem> m_items;
};

// The badge's font and colourless size.
QSize badgeSize(core::RemapPath path);

} // namespace velmora::ui
