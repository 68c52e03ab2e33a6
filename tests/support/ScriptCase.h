#pragma once

#include "model/KeyMapping.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// One script case of tests/e2e/cases, plain text:
//   # what the case shows
//   map: capsLock -> cmd+shift+k      (one line per mapping, in list order)
//   option: caps-remapped | caps-direct
//   env: VELMORA_HIDUTIL_FAIL=boom
//   script: d:a u:a t:sys.volumeUp
//   expect:
//   <every line the run prints, in order>
struct ScriptCase {
    std::string name;
    std::vector<model::KeyMapping> mappings;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> script;
    std::vector<std::string> expected;

    bool hasOption(const std::string& option) const;
};

// A case is named by its file in GoogleTest's messages.
void PrintTo(const ScriptCase& scriptCase, std::ostream* out);

// None, with the line it cannot read in `error`, for a file that is no case.
std::optional<ScriptCase> readScriptCase(const std::filesystem::path& file, std::string& error);
// Every *.case file of the folder, by name.
std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder);

} // namespace velmora::test
