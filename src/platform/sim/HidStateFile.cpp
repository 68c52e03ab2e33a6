#include "platform/sim/HidStateFile.h"

#include "platform/posix/AtomicFile.h"
#include "platform/posix/PrivateFolder.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora::sim {
namespace {

using Json = nlohmann::json;

constexpr std::string_view sourceKey = "HIDKeyboardModifierMappingSrc";
constexpr std::string_view destinationKey = "HIDKeyboardModifierMappingDst";

std::optional<std::uint64_t> hidValue(const Json& entry, std::string_view key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        return found->get<std::uint64_t>();
    }
    const auto value = found->get<std::int64_t>();
    return value < 0 ? std::nullopt : std::optional(static_cast<std::uint64_t>(value));
}

} // namespace

UserKeyMappingParse parseUserKeyMapping(std::string_view json) {
    const Json parsed = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return {std::nullopt, "malformed JSON"};
    }
    if (!parsed.is_array()) {
        return {std::nullopt, "UserKeyMapping must be an array"};
    }
    UserKeyMapping mapping;
    for (const Json& entry : parsed) {
        if (!entry.is_object()) {
            return {std::nullopt, "UserKeyMapping entries must be objects"};
        }
        const auto source = hidValue(entry, sourceKey);
        const auto destination = hidValue(entry, destinationKey);
        if (!source || !destination) {
            return {std::nullopt, "UserKeyMapping entries need unsigned integer " +
                                      std::string(sourceKey) + " and " +
                                      std::string(destinationKey)};
        }
        mapping.push_back({*source, *destination});
    }
    return {std::move(mapping), {}};
}

std::string formatUserKeyMapping(const UserKeyMapping& mapping) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const HidKeyMapping& entry : mapping) {
        array.push_back({{sourceKey, entry.source}, {destinationKey, entry.destination}});
    }
    return array.dump();
}

std::filesystem::path HidStateFile::defaultPath() {
    if (const char* path = std::getenv("VELMORA_HID_STATE"); path != nullptr && *path) {
        return path;
    }
    // The rules of the instance channel's folders: a folder another user made first (in a
    // shared runtime or temporary folder) is passed over for the next one, so nobody else can
    // plant the state file or take its place. Velmora and the stand-in look alike and meet in
    // the same folder.
    for (const std::filesystem::path& folder : platform::privateFolderCandidates("velmora")) {
        if (platform::makePrivateFolder(folder).empty()) {
            return folder / "hid-state.json";
        }
    }
    // Without a private folder the mapping cannot be kept safely; an empty path makes reads
    // come back empty and writes fail.
    return {};
}

std::optional<UserKeyMapping> HidStateFile::read() const {
    std::ifstream file(m_path, std::ios::binary);
    if (m_path.empty() || !file) {
        return UserKeyMapping{};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseUserKeyMapping(text.str()).mapping;
}

bool HidStateFile::write(const UserKeyMapping& mapping, std::string& error) const {
    if (m_path.empty()) {
        error = "no private runtime folder for the HID state";
        return false;
    }
    return platform::replaceFile(m_path, formatUserKeyMapping(mapping) + "\n", error);
}

} // namespace velmora::sim
