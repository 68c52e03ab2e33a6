// Velmora: a menu-bar key remapper.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "shell/AppDelegate.h"
#include "shell/Composition.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace {

velmora::platform::LaunchOptions launchOptions(int argc, char** argv) {
    velmora::platform::LaunchOptions options;
    const char* session = std::getenv("VELMORA_SESSION");
    options.simulatedSession = session != nullptr && std::strcmp(session, "simulated") == 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulated") == 0) {
            options.simulatedSession = true;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QString::fromUtf8(velmora::build::shortVersion.data(),
                                                          velmora::build::shortVersion.size()));
    // Closing a window never ends the program: it lives in the menu bar.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch asks the running instance for its configuration window and ends before it
    // creates a status item, a tap or any HID-layer change, so it never touches that instance.
    const auto channel = velmora::platform::makeInstanceChannel();
    if (channel->sendToRunningInstance(velmora::ui::AppDelegate::openConfigMessage)) {
        return 0;
    }

    const auto adapters = velmora::platform::makeAdapters(launchOptions(argc, argv));
    velmora::ui::Composition composition(adapters->ports(), *channel);
    composition.launch();
    return QApplication::exec();
}
