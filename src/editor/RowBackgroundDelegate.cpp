#include "editor/RowBackgroundDelegate.h"

#include "ui/Palette.h"

#include <QPainter>

namespace velmora::ui {

QColor RowBackgroundDelegate::selectionTint(const QPalette& palette) {
    return withOpacity(SystemColors::accent(palette), SystemColors::isDark(palette) ? 0.25 : 0.2);
}

void RowBackgroundDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex&) const {
    const bool alternate = option.features.testFlag(QStyleOptionViewItem::Alternate);
    painter->fillRect(option.rect,
                      option.palette.color(alternate ? QPalette::AlternateBase : QPalette::Base));
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->fillRect(option.rect, selectionTint(option.palette));
    }
}

} // namespace velmora::ui
