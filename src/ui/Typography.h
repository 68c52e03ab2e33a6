#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace velmora::ui {

// The text styles of Velmora's windows, sized in device-independent pixels like the platform's
// points, so the layouts keep their proportions.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont headlineFont();
QFont subheadlineFont();
QFont captionFont();

// Where the ink of `text` lies in `font` around the start of its baseline, fallback fonts
// included; glyphs of colour fonts (emoji) leave none, as they fill their size anyway. Their
// outlines are never asked for: doing so keeps Qt from drawing that font's glyphs afterwards.
QRectF inkBounds(const QString& text, const QFont& font);

// `font`, made larger where the symbols in `text` (arrows, ⌘, ⇪, ⎋ and the like; letters,
// digits and punctuation do not count) would draw small beside its capitals: the smallest of
// them then reaches `reach` times the height of a capital, at most 1.8 times the size. Fonts
// draw these glyphs at sizes of their own, often much smaller than their letters.
QFont fontForSymbols(const QFont& font, const QString& text, double reach);

// The standard inset around a window's sections.
inline constexpr int standardInset = 16;

void setTextColor(QWidget& widget, const QColor& color);
QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent);
// A label in the secondary text colour.
QLabel* makeSecondaryLabel(const QString& text, const QFont& font, QWidget* parent);
QFrame* makeDivider(QWidget* parent);

} // namespace velmora::ui
