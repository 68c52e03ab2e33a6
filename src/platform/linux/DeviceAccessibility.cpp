#include "platform/linux/DeviceAccessibility.h"

#include <string>

namespace velmora::devices {

std::optional<platform::Alert> DeviceAccessibility::trustAlert() const {
    if (m_session.anotherSessionRuns()) {
        return platform::Alert{"Keyboards Already Taken",
                               "Another Velmora (or velmora-sim --devices) holds the keyboards "
                               "already. Quit it, then restart this one.",
                               platform::Alert::Style::warning,
                               {"OK"}};
    }
    const std::string text =
        std::string("Velmora needs to read your keyboards and to write to /dev/uinput to "
                    "intercept and remap keyboard events.\n\n"
                    "Install the udev rule that comes with Velmora: from Velmora's source folder, "
                    "run \"sudo ") +
        ruleInstaller +
        "\". It grants both to the user whose session is active at this seat, while it is, "
        "loads the uinput module and applies the rule at once; then restart the app.\n\n"
        "With the rule, every program you run can read what you type: grant it only where you "
        "trust the programs you run.\n\n"
        "While Velmora intercepts, holding both Shift keys and pressing Escape ends "
        "interception and gives the keyboards back.";
    return platform::Alert{
        "Keyboard Access Required", text, platform::Alert::Style::warning, {"OK"}};
}

} // namespace velmora::devices
