#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmora::test {

enum class Appearance { light, dark };

// The light and the dark appearance as a desktop's palette gives them.
inline QPalette paletteFor(Appearance appearance) {
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) {
        return palette;
    }
    const QColor text(0xEE, 0xEE, 0xEE);
    palette.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

inline const char* nameOf(Appearance appearance) {
    return appearance == Appearance::light ? "light" : "dark";
}

// The application in one appearance for a scope.
class ScopedAppearance {
public:
    explicit ScopedAppearance(Appearance appearance)
        : m_previous(QApplication::palette()) {
        QApplication::setPalette(paletteFor(appearance));
    }
    ~ScopedAppearance() { QApplication::setPalette(m_previous); }
    ScopedAppearance(const ScopedAppearance&) = delete;
    ScopedAppearance& operator=(const ScopedAppearance&) = delete;

private:
    QPalette m_previous;
};

// The contrast ratio of the accessibility guidelines, of `over` drawn on `background`.
inline double contrast(QColor over, QColor background) {
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double a = over.alphaF();
    const QColor drawn =
        QColor::fromRgbF(static_cast<float>(over.redF() * a + background.redF() * (1 - a)),
                         static_cast<float>(over.greenF() * a + background.greenF() * (1 - a)),
                         static_cast<float>(over.blueF() * a + background.blueF() * (1 - a)));
    const double l1 = luminance(drawn);
    const double l2 = luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The colour `widget` shows at `point`, as drawn with everything on it.
inline QColor pixelOf(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

} // namespace velmora::test
