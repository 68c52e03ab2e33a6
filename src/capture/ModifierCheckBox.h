#pragma once

#include <QCheckBox>

namespace velmora::ui {

// A checkbox labelled with one modifier glyph (⌃ ⌥ ⇧ ⌘). The glyph's ink is centred on the box
// beside it: fonts set ⌃ high above the baseline and ⇧ on it, and side by side the plain label
// would make them a ragged row.
class ModifierCheckBox : public QCheckBox {
    Q_OBJECT
public:
    ModifierCheckBox(const QString& glyph, QWidget* parent = nullptr);

    // Where the glyph's ink lies in the box, as painted.
    QRectF glyphInk() const;
    QRect indicatorRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF glyphOrigin() const;
};

} // namespace velmora::ui
