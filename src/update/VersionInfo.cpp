#include "update/VersionInfo.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace velmora::core {
namespace {

using Json = nlohmann::json;

const Json* member(const Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// JSON has one number type; only a number written without fraction or exponent that fits
// 64 bits is an integer here, the way a typed decoder reads it.
std::optional<std::int64_t> integer(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

} // namespace

std::optional<VersionInfo> decodeVersionInfo(std::string_view json) {
    const Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) {
        return std::nullopt; // also what a parse error leaves behind
    }
    auto version = text(document, "version");
    const auto build = integer(document, "build");
    auto downloadURL = text(document, "downloadURL");
    auto releaseNotes = text(document, "releaseNotes");
    if (!version || !build || !downloadURL || !releaseNotes) {
        return std::nullopt;
    }
    return VersionInfo{std::move(*version), *build, std::move(*downloadURL),
                       std::move(*releaseNotes)};
}

} // namespace velmora::core
