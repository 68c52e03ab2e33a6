#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

namespace velmora::ui {

// Where `text` leaves ink when painted in `font`, around the start of its baseline: found in the
// painted picture, so colour glyphs (emoji) count as well as outlines, fallback fonts included.
QRectF paintedInkBounds(const QString& text, const QFont& font);

// `font`, made larger where the symbols of `text` (⎋, ⇪, ⌘, and colour emoji such as 🔇; letters,
// digits and punctuation do not count) would stand shorter than `reach` times its capitals: the
// smallest of them then reaches that, at most 1.8 times the size. Fonts draw such glyphs, and
// colour fonts their pictures, at sizes of their own, often much smaller than their letters;
// thin ones (⎋, ⇪) read as tall as a letter only somewhat taller than it.
QFont fontForGlyphs(const QFont& font, const QString& text, double reach = 1.0);

} // namespace velmora::ui
