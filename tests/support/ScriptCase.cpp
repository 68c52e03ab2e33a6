#include "ScriptCase.h"

#include "MappingNotation.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velmora::test {
namespace {

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> list;
    for (std::string word; stream >> word;) {
        list.push_back(word);
    }
    return list;
}

} // namespace

bool ScriptCase::hasOption(const std::string& option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

void PrintTo(const ScriptCase& scriptCase, std::ostream* out) {
    *out << scriptCase.name;
}

std::optional<ScriptCase> readScriptCase(const std::filesystem::path& file, std::string& error) {
    ScriptCase parsed;
    parsed.name = file.stem().string();
    std::ifstream input(file);
    if (!input) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    bool inExpect = false;
    for (std::string line; std::getline(input, line);) {
        if (inExpect) {
            if (!line.empty()) {
                parsed.expected.push_back(line);
            }
        } else if (line.empty() || line.starts_with("#")) {
            continue;
        } else if (line.starts_with("map: ")) {
            parsed.mappings.push_back(mapping(line.substr(5)));
        } else if (line.starts_with("option: ")) {
            parsed.options.push_back(line.substr(8));
        } else if (line.starts_with("env: ")) {
            const std::string assignment = line.substr(5);
            const auto equals = assignment.find('=');
            parsed.environment.emplace_back(assignment.substr(0, equals),
                                            assignment.substr(equals + 1));
        } else if (line.starts_with("script:")) {
            parsed.script = words(line.substr(7));
        } else if (line == "expect:") {
            inExpect = true;
        } else {
            error = file.string() + ": cannot read line '" + line + "'";
            return std::nullopt;
        }
    }
    return parsed;
}

std::vector<std::filesystem::path> scriptCaseFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        if (entry.path().extension() == ".case") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace velmora::test
