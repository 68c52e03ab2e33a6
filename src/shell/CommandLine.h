#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmora::ui {

// What the program's arguments ask for, read before the GUI application exists: --help and
// --version answer without a display, and a mistake is told before any window could open.
struct CommandLine {
    enum class Action { run, help, version, usageError };

    Action action = Action::run;
    bool simulatedSession = false; // --simulated
    std::string error;             // what is wrong, for usageError
};

// `arguments` without the program's name. Qt's own options (-platform NAME, -style NAME, ...)
// are let through for the GUI application to read, with their values.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The text --help prints: every option of the program.
std::string_view usageText();
// "velmora VERSION (build N)".
std::string versionText(std::string_view shortVersion, std::string_view buildNumber);

} // namespace velmora::ui
