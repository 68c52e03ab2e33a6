// velmora-sim: runs Velmora's interception engine headless on the simulated keyboard session.
//
//   velmora-sim [--mappings FILE] [--caps-remapped] [--caps-direct] [--hidutil PATH]
//               [--debugger | --debugger-raw] SCRIPT...
//
// SCRIPT tokens: d:KEY press, u:KEY release, r:KEY autorepeat, t:KEY press and release,
// n:flags an empty flags-changed event, n:N a system-defined event of subtype N.
// --debugger also runs the key event debugger's capturer with its noise filter on and prints
// one "debug: " line per record; --debugger-raw does the same with the filter off.
#include "BuildConfig.h"
#include "Simulator.h"
#include "platform/posix/ExecutablePath.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/sim/HidStateFile.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using velmora::simtool::ScriptStep;
using velmora::simtool::SimulatorOptions;

constexpr int usageError = 2;

int fail(const std::string& message) {
    std::cerr << "velmora-sim: " << message << '\n';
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
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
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
        } else if (argument == "--caps-remapped") {
            options.capsRemapped = true;
        } else if (argument == "--caps-direct") {
            options.capsDirect = true;
        } else if (argument == "--debugger" || argument == "--debugger-raw") {
            options.runsDebugger = true;
            options.debuggerFiltersNoise = argument == "--debugger";
        } else if (argument.starts_with("--")) {
            return fail("unknown option '" + argument + "'");
        } else if (const auto step = velmora::simtool::parseScriptToken(argument)) {
            script.push_back(*step);
        } else {
            return fail("malformed token '" + argument + "'");
        }
    }
    options.hidStateFile = velmora::sim::HidStateFile::defaultPath();
    velmora::platform::StdoutConsole console;
    velmora::simtool::runSimulation(options, script, console);
    return 0;
}
