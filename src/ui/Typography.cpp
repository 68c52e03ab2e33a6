#include "ui/Typography.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>

namespace velmora::ui {

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont headlineFont() {
    return systemFont(13, QFont::DemiBold);
}

QFont subheadlineFont() {
    return systemFont(11);
}

QFont captionFont() {
    return systemFont(10);
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeSecondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = makeLabel(text, font, parent);
    setTextColor(*label, SystemColors::secondaryLabel(label->palette()));
    return label;
}

QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, SystemColors::separator(palette));
    line->setPalette(palette);
    return line;
}

} // namespace velmora::ui
