#include "platform/linux/TrayIcon.h"

#include "platform/linux/TrayMenuPlacement.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace velmora::platform {
namespace {

// The relative luminance and the contrast ratio of the accessibility guidelines.
double luminance(QColor colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the icon's pixels that stand out from the panel it is shown on.
double shareStandingOut(const QPixmap& icon, QColor panel) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawPixmap(0, 0, icon);
    painter.end();
    int standingOut = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (contrast(shown.pixelColor(x, y), panel) >= 3.0) {
                ++standingOut;
            }
        }
    }
    return static_cast<double>(standingOut) / (shown.width() * shown.height());
}

TEST(TrayIconTest, TheIconReadsOnLightAndDarkPanels) {
    const std::pair<const char*, QColor> panels[] = {
        {"white", QColor(0xFF, 0xFF, 0xFF)}, {"light", QColor(0xF6, 0xF5, 0xF4)},
        {"grey", QColor(0x80, 0x80, 0x80)},  {"dark", QColor(0x2B, 0x2B, 0x2B)},
        {"black", QColor(0x00, 0x00, 0x00)},
    };
    for (const bool running : {false, true}) {
        for (const int size : {16, 22, 24, 48}) {
            for (const auto& [name, panel] : panels) {
                SCOPED_TRACE(std::string(running ? "running" : "stopped") + ", " +
                             std::to_string(size) + " px, on " + name);
                EXPECT_GE(shareStandingOut(trayPixmap(running, size), panel), 0.15);
            }
        }
    }
}

TEST(TrayIconTest, RunningAndStoppedLookDifferent) {
    for (const int size : {16, 22, 48}) {
        EXPECT_NE(trayPixmap(true, size).toImage(), trayPixmap(false, size).toImage()) << size;
    }
    EXPECT_FALSE(trayIcon(true).isMask()); // shown as drawn: tray hosts do not tint
}

// The menu opens beside its icon and never over it, wherever the panel is, and stays on the
// screen.
TEST(TrayMenuPlacementTest, TheMenuHangsBesideTheIconNeverOverIt) {
    const QRect screen(0, 0, 1280, 960);
    const QSize menu(260, 140);
    struct Case {
        const char* name;
        QRect icon;
        QPoint position;
    };
    const Case cases[] = {
        {"a panel at the top, the icon at the right", {1250, 1, 24, 24}, {1020, 25}},
        {"a panel at the top, the icon at the left", {4, 1, 24, 24}, {4, 25}},
        {"a panel at the bottom", {600, 935, 24, 24}, {600, 795}},
        {"a panel at the bottom right", {1254, 935, 24, 24}, {1020, 795}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint position = trayMenuPosition(c.icon, menu, screen);
        EXPECT_EQ(position, c.position);
        const QRect shown(position, menu);
        EXPECT_FALSE(shown.intersects(c.icon));
        EXPECT_TRUE(screen.contains(shown));
    }
}

} // namespace
} // namespace velmora::platform
