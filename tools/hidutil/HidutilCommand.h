#pragma once

#include "platform/sim/HidStateFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::hidutil {

// The stand-in's command line: "property --set JSON" and "property --get UserKeyMapping".
// Failures are reported the way the system tool reports them: a line containing "error".
// `forcedFailure` (from $VELMORA_HIDUTIL_FAIL) makes every command fail without a change.
int runCommand(const std::vector<std::string>& arguments,
               const std::optional<std::string>& forcedFailure, const sim::HidStateFile& state,
               std::ostream& out);

// Applies a --set document to the stored mapping: none (with `error` set) when it is rejected.
// Of the entries only the Caps Lock one is kept, the one Velmora installs.
std::optional<sim::UserKeyMapping> applySetDocument(const std::string& json, std::string& error);

} // namespace velmora::hidutil
