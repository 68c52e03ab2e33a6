// Velmora: a menu-bar key remapper.
#include "BuildConfig.h"
#include "platform/qt/QtInstanceChannel.h"
#include "shell/AppDelegate.h"
#include "shell/Composition.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QString::fromUtf8(velmora::build::shortVersion.data(),
                                                          velmora::build::shortVersion.size()));
    // Closing a window never ends the program: it lives in the menu bar.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch asks the running instance for its configuration window and ends before it
    // creates a status item, a tap or any HID-layer change, so it never touches that instance.
    velmora::platform::QtInstanceChannel channel{std::string(velmora::build::bundleIdentifier)};
    if (channel.sendToRunningInstance(velmora::ui::AppDelegate::openConfigMessage)) {
        return 0;
    }

    velmora::ui::Composition composition(channel);
    composition.launch();
    return QApplication::exec();
}
