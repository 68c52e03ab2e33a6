#include "shell/CommandLine.h"

#include <algorithm>
#include <array>

namespace velmora::ui {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view usage =
    R"(usage: velmora [--simulated]
       velmora --help | --version

Velmora keeps an ordered list of key mappings and applies the first enabled one that matches
to every key event of the session. It lives in the tray (the menu bar on macOS); launching it
again while it runs opens the configuration window of the running instance.

  --simulated     the simulated keyboard session: only the keys typed into Velmora's own
                  windows go through the mappings, and no permission is needed (also
                  VELMORA_SESSION=simulated in the environment)
  --help, -h      print this and exit
  --version, -v   print the version and exit

Qt's own options (-platform NAME, -style NAME, -display NAME, -reverse, ...) go to Qt.
)";

// The options the GUI application reads itself, without their dashes; Qt accepts them with
// one dash or two.
constexpr std::array qtOptionsWithValue{
    "platform"sv,    "platformpluginpath"sv, "platformtheme"sv, "plugin"sv,  "qwindowgeometry"sv,
    "qwindowicon"sv, "qwindowtitle"sv,       "session"sv,       "display"sv, "style"sv,
    "stylesheet"sv,  "geometry"sv,           "title"sv,         "name"sv};
constexpr std::array qtFlags{"reverse"sv, "widgetcount"sv, "nograb"sv, "dograb"sv, "sync"sv};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The name of a Qt option ("-style" and "--style" both give "style"), else empty.
std::string_view qtOptionName(std::string_view argument) {
    if (!argument.starts_with('-')) {
        return {};
    }
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    argument = argument.substr(0, argument.find('=')); // -style=fusion
    return listed(qtOptionsWithValue, argument) || listed(qtFlags, argument) ? argument
                                                                             : std::string_view();
}

CommandLine usageError(std::string message) {
    return {.action = CommandLine::Action::usageError, .error = std::move(message)};
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    bool asksVersion = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::help; // answered whatever else is asked
            return result;
        }
        if (argument == "--version" || argument == "-v") {
            asksVersion = true;
        } else if (argument == "--simulated") {
            result.simulatedSession = true;
        } else if (argument.starts_with("-psn_")) {
            // The process serial number an older macOS Finder passes: not an option of ours.
        } else if (const std::string_view qtOption = qtOptionName(argument); !qtOption.empty()) {
            const bool takesValue = listed(qtOptionsWithValue, qtOption) &&
                                    argument.find('=') == std::string_view::npos;
            if (takesValue && ++i == arguments.size()) {
                return usageError(std::string(argument) + " needs a value");
            }
        } else if (argument.starts_with('-')) {
            return usageError("unknown option '" + std::string(argument) + "'");
        } else {
            return usageError("unexpected argument '" + std::string(argument) + "'");
        }
    }
    if (asksVersion) {
        result.action = CommandLine::Action::version;
    }
    return result;
}

std::string_view usageText() {
    return usage;
}

std::string versionText(std::string_view shortVersion, std::string_view buildNumber) {
    return "velmora " + std::string(shortVersion) + " (build " + std::string(buildNumber) + ")";
}

} // namespace velmora::ui
