#include "platform/macos/AlertCodes.h"

namespace velmora::platform::mac {

namespace {
constexpr long firstButtonReturn = 1000;
} // namespace

long alertStyleValue(Alert::Style style) {
    switch (style) {
    case Alert::Style::warning:
        return 0;
    case Alert::Style::informational:
        return 1;
    case Alert::Style::critical:
        return 2;
    }
    return 0;
}

std::size_t buttonIndex(long response, std::size_t buttonCount) {
    if (buttonCount == 0) {
        return 0;
    }
    const long index = response - firstButtonReturn;
    if (index < 0 || static_cast<std::size_t>(index) >= buttonCount) {
        return buttonCount - 1;
    }
    return static_cast<std::size_t>(index);
}

} // namespace velmora::platform::mac
