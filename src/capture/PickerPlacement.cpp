#include "capture/PickerPlacement.h"

#include <algorithm>
#include <array>

namespace velmora::ui {
namespace {

constexpr int gap = 4;

QPoint ontoScreen(QPoint origin, QSize picker, const QRect& screen) {
    return {std::clamp(origin.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - picker.width())),
            std::clamp(origin.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - picker.height()))};
}

} // namespace

QPoint pickerPosition(const QRect& anchor, const QRect& window, const QRect& keepClear,
                      QSize picker, const QRect& screen) {
    const auto sideways = [&](int x) {
        return QPoint(x, std::clamp(anchor.top(), screen.top(),
                                    std::max(screen.top(), screen.bottom() + 1 - picker.height())));
    };
    const QPoint below(std::clamp(anchor.left(), screen.left(),
                                  std::max(screen.left(), screen.right() + 1 - picker.width())),
                       anchor.bottom() + 1 + gap);
    const std::array candidates{
        below,
        sideways(window.right() + 1 + gap),
        sideways(window.left() - gap - picker.width()),
        QPoint(below.x(), anchor.top() - gap - picker.height()),
    };
    for (const QPoint origin : candidates) {
        const QRect shown(origin, picker);
        if (screen.contains(shown) && !shown.intersects(keepClear)) {
            return origin;
        }
    }
    return ontoScreen(below, picker, screen);
}

} // namespace velmora::ui
