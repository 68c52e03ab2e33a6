// Velmora: a menu-bar key remapper.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "shell/AppDelegate.h"
#include "shell/Composition.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The running instance listens for names made from the bundle identifier (the adapters build
// them so); the delegate's message must be the one of them it answers.
constexpr bool isOpenConfigOfThisBundle(std::string_view message) {
    const std::string_view identifier = velmora::build::bundleIdentifier;
    return message.substr(0, identifier.size()) == identifier &&
           message.substr(std::min(message.size(), identifier.size())) == ".OpenConfig";
}
static_assert(isOpenConfigOfThisBundle(velmora::ui::AppDelegate::openConfigMessage),
              "AppDelegate::openConfigMessage does not follow VELMORA_BUNDLE_IDENTIFIER");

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

    // The instance is decided before any other adapter exists: a launch that hands over ends
    // before it reads a preference, runs hidutil, shows a status item or opens a keyboard.
    const auto channel = velmora::platform::makeInstanceChannel();
    switch (channel->claimOrHandOver(velmora::ui::AppDelegate::openConfigMessage)) {
    case velmora::platform::InstanceChannel::Claim::running:
        break;
    case velmora::platform::InstanceChannel::Claim::handedOver:
        return 0;
    case velmora::platform::InstanceChannel::Claim::failed:
        return 1;
    }

    const auto adapters = velmora::platform::makeAdapters(launchOptions(argc, argv));
    velmora::ui::Composition composition(adapters->ports(), *channel);
    composition.launch();
    return QApplication::exec();
}
