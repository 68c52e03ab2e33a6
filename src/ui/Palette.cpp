#include "ui/Palette.h"

namespace velmora::ui {
namespace {

QColor shade(const QPalette& palette, QRgb light, QRgb dark) {
    return QColor::fromRgb(SystemColors::isDark(palette) ? dark : light);
}

} // namespace

bool SystemColors::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor SystemColors::primaryLabel(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor SystemColors::secondaryLabel(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.55);
}

QColor SystemColors::separator(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), isDark(palette) ? 0.25 : 0.15);
}

QColor SystemColors::controlBackground(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor SystemColors::accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor SystemColors::green(const QPalette& palette) {
    return shade(palette, 0x34C759, 0x30D158);
}

QColor SystemColors::blue(const QPalette& palette) {
    return shade(palette, 0x007AFF, 0x0A84FF);
}

QColor SystemColors::orange(const QPalette& palette) {
    return shade(palette, 0xFF9500, 0xFF9F0A);
}

QColor SystemColors::red(const QPalette& palette) {
    return shade(palette, 0xFF3B30, 0xFF453A);
}

QColor SystemColors::purple(const QPalette& palette) {
    return shade(palette, 0xAF52DE, 0xBF5AF2);
}

QColor SystemColors::gray(const QPalette& palette) {
    return shade(palette, 0x8E8E93, 0x8E8E93);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace velmora::ui
