#pragma once

#include <QFont>
#include <QHash>
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace velmora::ui {

// How the keycap of one text is drawn: the font (larger than the keycap's own for a symbol or
// a picture that would draw small beside a letter), where a scaled glyph's ink lies around its
// origin, and the size of the whole keycap.
struct KeycapFace {
    QString text;
    QFont font;
    std::optional<QRectF> scaledInk;
    QSize size;
};

// Measures and draws keycaps: the text on a rounded, bordered fill with a faint shadow, dimmed
// when the mapping it belongs to is disabled. Measuring glyphs is costly and a list draws the
// same few keys over and over, so each text is measured once.
class KeycapPainter {
public:
    static constexpr int minWidth = 24;
    static constexpr int labelHeight = 20;
    // Symbols reach this many times the height of a capital letter. A colour picture (emoji)
    // fills its square with round shapes and soft edges, so its square reaches further to look
    // as tall.
    static constexpr double symbolReach = 1.15;
    static constexpr double pictureReach = 1.5;

    // The keycap's own font: the system font of size 11, medium weight.
    static QFont baseFont();

    const KeycapFace& face(const QString& text);

    static void paint(QPainter& painter, const QRect& rect, const KeycapFace& face, bool isEnabled,
                      const QPalette& palette);

private:
    static KeycapFace measure(const QString& text);

    QHash<QString, KeycapFace> m_faces;
};

} // namespace velmora::ui
