#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <optional>

namespace velmora::platform {

// A key of one of Velmora's own windows, as the simulated keyboard knows it.
struct PhysicalKey {
    bool isSystemKey = false; // a media key: `code` is its key type
    int code = 0;             // otherwise the macOS virtual key code

    bool operator==(const PhysicalKey&) const = default;
};

// By the native scan code (X11 key code, which follows the physical key whatever the layout),
// and by Qt's key where the platform gives no scan code (the offscreen platform, tests).
std::optional<PhysicalKey> physicalKeyOf(const QKeyEvent& event);

// A Qt key event for a keyboard event the interception engine posted.
struct QtKeyStroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
QtKeyStroke qtKeyStrokeOf(int virtualKeyCode, std::uint64_t flags);

} // namespace velmora::platform
