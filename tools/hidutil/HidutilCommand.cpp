#include "HidutilCommand.h"

#include "model/HidUsage.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace velmora::hidutil {
namespace {

constexpr int failureStatus = 1;
constexpr std::string_view userKeyMapping = "UserKeyMapping";

int reportError(std::ostream& out, const std::string& message) {
    out << "error: " << message << '\n';
    return failureStatus;
}

} // namespace

std::optional<sim::UserKeyMapping> applySetDocument(const std::string& json, std::string& error) {
    const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        error = "malformed JSON property document";
        return std::nullopt;
    }
    std::optional<sim::UserKeyMapping> mapping;
    for (const auto& [name, value] : document.items()) {
        if (name != userKeyMapping) {
            error = "unknown property " + name;
            return std::nullopt;
        }
        auto parsed = sim::parseUserKeyMapping(value.dump());
        if (!parsed.mapping) {
            error = parsed.error;
            return std::nullopt;
        }
        // Only Velmora's own entry is kept: the Caps Lock one, the first if there are more.
        mapping.emplace();
        const auto capsLock = std::find_if(
            parsed.mapping->begin(), parsed.mapping->end(),
            [](const sim::HidKeyMapping& entry) { return entry.source == model::hidCapsLock; });
        if (capsLock != parsed.mapping->end()) {
            mapping->push_back(*capsLock);
        }
    }
    if (!mapping) {
        error = "no property to set";
    }
    return mapping;
}

int runCommand(const std::vector<std::string>& arguments,
               const std::optional<std::string>& forcedFailure, const sim::HidStateFile& state,
               std::ostream& out) {
    if (forcedFailure) {
        return reportError(out, *forcedFailure);
    }
    if (arguments.size() != 3 || arguments[0] != "property") {
        return reportError(out, "usage: velmora-hidutil property --set JSON | "
                                "property --get UserKeyMapping");
    }
    if (arguments[1] == "--get") {
        if (arguments[2] != userKeyMapping) {
            return reportError(out, "unknown property " + arguments[2]);
        }
        const auto stored = state.read();
        if (!stored) {
            return reportError(out, "stored mapping is unreadable");
        }
        out << sim::formatUserKeyMapping(*stored) << '\n';
        return 0;
    }
    if (arguments[1] != "--set") {
        return reportError(out, "unknown option " + arguments[1]);
    }
    std::string error;
    const auto mapping = applySetDocument(arguments[2], error);
    if (!mapping) {
        return reportError(out, error);
    }
    if (!state.write(*mapping, error)) {
        return reportError(out, error);
    }
    return 0;
}

} // namespace velmora::hidutil
