// Velmora: a menu-bar key remapper.
#include "BuildConfig.h"
#include "platform/Adapters.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/Composition.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr int usageErrorStatus = 2;

// The running instance listens for names made from the bundle identifier (the adapters build
// them so); the delegate's message must be the one of them it answers.
constexpr bool isOpenConfigOfThisBundle(std::string_view message) {
    const std::string_view identifier = velmora::build::bundleIdentifier;
    return message.substr(0, identifier.size()) == identifier &&
           message.substr(std::min(message.size(), identifier.size())) == ".OpenConfig";
}
static_assert(isOpenConfigOfThisBundle(velmora::ui::AppDelegate::openConfigMessage),
              "AppDelegate::openConfigMessage does not follow VELMORA_BUNDLE_IDENTIFIER");

velmora::platform::LaunchOptions launchOptions(const velmora::ui::CommandLine& commandLine) {
    velmora::platform::LaunchOptions options;
    const char* session = std::getenv("VELMORA_SESSION");
    options.simulatedSession = commandLine.simulatedSession ||
                               (session != nullptr && std::strcmp(session, "simulated") == 0);
    return options;
}

} // namespace

int main(int argc, char** argv) {
    // Read before the GUI application exists, which needs a display: --help and --version
    // answer on a terminal without one.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const velmora::ui::CommandLine commandLine = velmora::ui::parseCommandLine(arguments);
    switch (commandLine.action) {
    case velmora::ui::CommandLine::Action::help:
        std::cout << velmora::ui::usageText();
        return 0;
    case velmora::ui::CommandLine::Action::version:
        std::cout << velmora::ui::versionText(velmora::build::shortVersion,
                                              velmora::build::buildNumber)
                  << '\n';
        return 0;
    case velmora::ui::CommandLine::Action::usageError:
        std::cerr << "velmora: " << commandLine.error << "\n\n" << velmora::ui::usageText();
        return usageErrorStatus;
    case velmora::ui::CommandLine::Action::run:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QString::fromUtf8(velmora::build::shortVersion.data(),
                                                          velmora::build::shortVersion.size()));
    // The desktop entry of the installed program, by which a Linux desktop shows Velmora's
    // windows with its name and icon.
    QApplication::setDesktopFileName(QString::fromUtf8(velmora::build::bundleIdentifier.data(),
                                                       velmora::build::bundleIdentifier.size()));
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

    const auto adapters = velmora::platform::makeAdapters(launchOptions(commandLine));
    velmora::ui::Composition composition(adapters->ports(), *channel);
    composition.launch();
    return QApplication::exec();
}
