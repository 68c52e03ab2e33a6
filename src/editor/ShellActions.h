#pragma once

namespace velmora::ui {

// What the configuration window asks of the application shell.
class ShellActions {
public:
    virtual ~ShellActions() = default;

    // Shows the key event debugger window and brings the application to the front.
    virtual void openDebug() = 0;
    // Adds or removes the status item to match the "Velmora.ShowMenuIcon" preference.
    virtual void updateStatusItemVisibility() = 0;
    // Runs the termination sequence.
    virtual void quit() = 0;
};

} // namespace velmora::ui
