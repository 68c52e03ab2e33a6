#pragma once

#include "debugger/DebugEvent.h"
#include "platform/KeyEventRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::simtool {

// One token of a simulator script: d:KEY press, u:KEY release, r:KEY autorepeat, t:KEY tap,
// the spurious events a real session sends besides the keys: n:flags an empty flags-changed
// event, n:N a system-defined event of subtype N (data1 0), and w:MS, which lets MS
// milliseconds of the session's clock pass.
struct ScriptStep {
    enum class Action { press, release, repeat, tap, noise, wait };
    Action action = Action::tap;
    bool isSystemKey = false;
    // Virtual key code, key type for system keys, subtype for system noise, milliseconds for a
    // wait.
    int code = 0;
};

// The longest wait one token may ask for: an hour.
inline constexpr int maxWaitMilliseconds = 3'600'000;

// KEY: a key case name ("a", "capsLock"), "sys." and a system key case name, or a raw code
// outside the vocabulary ("#10", "sys.#8"). None for anything else.
std::optional<ScriptStep> parseScriptToken(std::string_view token);

// The event a noise step sends into the session.
platform::KeyEventRecord noiseEvent(const ScriptStep& step);

// "app: TYPE KEY FLAGS" for an event that reached the applications.
std::string describeDelivery(const platform::KeyEventRecord& event);

// "debug: LABEL | CODE | DECODED | INTERCEPTION | FLAGS" for a record of the debugger, "-" for
// each part the record does not have.
std::string describeDebugEvent(const core::DebugEvent& event);

} // namespace velmora::simtool
