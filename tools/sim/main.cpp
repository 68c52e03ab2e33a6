// velmora-sim: runs Velmora's interception engine headless on the simulated keyboard session, or
// with --devices on the machine's keyboards. Its command line is `usage` below, the text --help
// prints.
#include "BuildConfig.h"
#include "DeviceRun.h"
#include "Simulator.h"
#include "platform/posix/ExecutablePath.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/sim/HidStateFile.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

namespace {

using velmora::simtool::ScriptStep;
using velmora::simtool::SimulatorOptions;

constexpr std::string_view usage =
    R"(usage: velmora-sim [--mappings FILE] [--caps-remapped] [--caps-direct] [--hidutil PATH]
                   [--debugger | --debugger-raw] SCRIPT...
       velmora-sim --devices [--mappings FILE] [--caps-remapped] [--caps-direct] [--hidutil PATH]
       velmora-sim --help | --version

Runs Velmora's interception engine on the simulated keyboard session and prints each event
that reaches the applications as "app: TYPE KEY FLAGS".

With --devices it runs the engine on the machine's keyboards instead (Linux: the device
session, which needs access to the keyboards and to /dev/uinput, and holds them only while
the seat is this user's), prints which login session it follows, the engine's lines and
never a key, and ends on SIGINT or SIGTERM. Both Shift keys and Escape end interception
from the keyboard.

  --mappings FILE   the stored mapping document to start from
  --caps-remapped   start as an earlier run may have left it: Caps Lock remapped at the HID
                    layer
  --caps-direct     the same, with Caps Lock mapped directly there (not through F18)
  --hidutil PATH    the hidutil tool to run instead of the stand-in
  --debugger        also run the key event debugger's capturer with its noise filter on and
                    print one "debug: " line per record
  --debugger-raw    the same with the noise filter off
  --devices         the machine's keyboards instead of a script (no debugger)
  --help, -h        print this and exit
  --version         print the version and exit

SCRIPT tokens: d:KEY press, u:KEY release, r:KEY autorepeat, t:KEY press and release,
n:flags an empty flags-changed event, n:N a system-defined event of subtype N, w:MS let MS
milliseconds of the session's clock pass (what falls due meanwhile runs, in order). KEY is a
key name (a, capsLock, leftShift), sys. and a media key name (sys.volumeUp), or a raw code
(#10, sys.#8).
)";

constexpr int usageError = 2;

int fail(const std::string& message) {
    std::cerr << "velmora-sim: " << message << '\n';
    return usageError;
}

// An option the program does not know: the message and the whole usage, as a command line's
// reader expects.
int failWithUsage(const std::string& message) {
    std::cerr << "velmora-sim: " << message << "\n\n" << usage;
    return usageError;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return file.bad() ? std::nullopt : std::optional(bytes.str());
}

} // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    options.hidutilPath = velmora::platform::resolveToolPath(velmora::build::hidutilPath).string();
    std::vector<ScriptStep> script;
    bool onDevices = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "velmora-sim " << velmora::build::shortVersion << " (build "
                      << velmora::build::buildNumber << ")\n";
            return 0;
        }
        if (argument == "--mappings" || argument == "--hidutil") {
            if (i + 1 >= argc) {
                return fail(argument + " needs a value");
            }
            const std::string value = argv[++i];
            if (argument == "--hidutil") {
                options.hidutilPath = value;
                continue;
            }
            options.mappingsDocument = readFile(value);
            if (!options.mappingsDocument) {
                return fail("cannot read mappings file '" + value + "'");
            }
        } else if (argument == "--devices") {
            onDevices = true;
        } else if (argument == "--caps-remapped") {
            options.capsRemapped = true;
        } else if (argument == "--caps-direct") {
            options.capsDirect = true;
        } else if (argument == "--debugger" || argument == "--debugger-raw") {
            options.runsDebugger = true;
            options.debuggerFiltersNoise = argument == "--debugger";
        } else if (argument.starts_with("--")) {
            return failWithUsage("unknown option '" + argument + "'");
        } else if (const auto step = velmora::simtool::parseScriptToken(argument)) {
            script.push_back(*step);
        } else {
            return fail("malformed token '" + argument + "'");
        }
    }
    options.hidStateFile = velmora::sim::HidStateFile::defaultPath();
    velmora::platform::StdoutConsole console;
    if (onDevices) {
        // Real keys are never printed: the debugger and a script belong to the simulation.
        if (options.runsDebugger) {
            return fail("--devices runs without the debugger");
        }
        if (!script.empty()) {
            return fail("--devices takes no script");
        }
        return velmora::simtool::runOnDevices(options, console);
    }
    velmora::simtool::runSimulation(options, script, console);
    return 0;
}
