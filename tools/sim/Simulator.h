#pragma once

#include "Script.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/Session.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::simtool {

struct SimulatorOptions {
    std::optional<std::string> mappingsDocument; // seeds "Velmora.Mappings"
    bool capsRemapped = false;                   // seeds "Velmora.CapsLockHIDRemapped"
    bool capsDirect = false;                     // seeds "Velmora.CapsLockHIDRemapType"
    std::string hidutilPath;
    std::filesystem::path hidStateFile;
    // Also run the key event debugger's capturer, one "debug: " line per record.
    bool runsDebugger = false;
    bool debuggerFiltersNoise = true;
};

// The stored state the options ask for, as an earlier run may have left it.
void seedPreferences(const SimulatorOptions& options, platform::Preferences& preferences);

// One step of a script on the session: keys through its keyboard, noise into its hardware end,
// a wait on the queues' virtual clock.
void performStep(sim::Session& session, platform::ManualDispatch& dispatch, const ScriptStep& step);

// Runs the engine headless on a simulated session: the real store and tap manager, in-memory
// preferences, the hidutil stand-in as a real process. Every line (the program's own and one
// per event that reaches the applications, and with the debugger one per record it makes) goes
// to `console`, in the order it happens.
void runSimulation(const SimulatorOptions& options, const std::vector<ScriptStep>& script,
                   platform::Console& console);

} // namespace velmora::simtool
