#pragma once

#include "platform/KeyEventRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::simtool {

// One token of a simulator script: d:KEY press, u:KEY release, r:KEY autorepeat, t:KEY tap.
struct ScriptStep {
    enum class Action { press, release, repeat, tap };
    Action action = Action::tap;
    bool isSystemKey = false;
    int code = 0; // virtual key code, or key type for system keys
};

// KEY: a key case name ("a", "capsLock"), "sys." and a system key case name, or a raw code
// outside the vocabulary ("#10", "sys.#8"). None for anything else.
std::optional<ScriptStep> parseScriptToken(std::string_view token);

// "app: TYPE KEY FLAGS" for an event that reached the applications.
std::string describeDelivery(const platform::KeyEventRecord& event);

} // namespace velmora::simtool
