#pragma once

#include <QColor>
#include <QPalette>

namespace velmora::ui {

// The platform's named colours, taken from the widget palette so that light and dark
// appearance both read well.
struct SystemColors {
    static bool isDark(const QPalette& palette);

    static QColor primaryLabel(const QPalette& palette);
    static QColor secondaryLabel(const QPalette& palette);
    static QColor separator(const QPalette& palette);
    static QColor controlBackground(const QPalette& palette);
    static QColor accent(const QPalette& palette);

    // The system's tint colours, each in its light and dark shade.
    static QColor green(const QPalette& palette);
    static QColor blue(const QPalette& palette);
    static QColor orange(const QPalette& palette);
    static QColor red(const QPalette& palette);
    static QColor purple(const QPalette& palette);
    static QColor gray(const QPalette& palette);
};

// A colour with its alpha multiplied by `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);

} // namespace velmora::ui
