/*
 * Draws a checkbox whose label is placed by its painted ink. The style supplies the box and label
 * rectangles, glyphOrigin turns them into a drawing point, and both paintEvent and glyphInk use
 * that point, so the reported ink matches the drawing.
 */
#include "capture/ModifierCheckBox.h"

#include "ui/GlyphInk.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmora::ui {

ModifierCheckBox::ModifierCheckBox(const QString& glyph, QWidget* parent)
    : QCheckBox(glyph, parent) {
    setAccessibleName(glyph);
}

QRect ModifierCheckBox::indicatorRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

// With the label's left at 20 and ink starting at 2, x is 18; with the box centred at 10 and the
// ink at -6, the baseline is 16.
QPointF ModifierCheckBox::glyphOrigin() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QRectF ink = paintedInkBounds(text(), font());
    const QRectF indicator = indicatorRect();
    return {label.left() - ink.left(), indicator.center().y() - ink.center().y()};
}

QRectF ModifierCheckBox::glyphInk() const {
    return paintedInkBounds(text(), font()).translated(glyphOrigin());
}

void ModifierCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // the style draws the box (and the focus); the glyph is placed here
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(glyphOrigin(), text());
}

} // namespace velmora::ui
