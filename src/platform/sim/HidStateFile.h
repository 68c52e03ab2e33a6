#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::sim {

// One entry of the HID layer's user key mapping: source and destination HID values.
struct HidKeyMapping {
    std::uint64_t source = 0;
    std::uint64_t destination = 0;
    bool operator==(const HidKeyMapping&) const = default;
};

using UserKeyMapping = std::vector<HidKeyMapping>;

struct UserKeyMappingParse {
    std::optional<UserKeyMapping> mapping;
    std::string error;
};

// Reads the value of the UserKeyMapping property: an array of objects with the members
// HIDKeyboardModifierMappingSrc and HIDKeyboardModifierMappingDst, both unsigned integers.
UserKeyMappingParse parseUserKeyMapping(std::string_view json);
std::string formatUserKeyMapping(const UserKeyMapping& mapping);

// The file in which the hidutil stand-in keeps the user key mapping and from which the
// simulated HID layer reads it.
class HidStateFile {
public:
    explicit HidStateFile(std::filesystem::path path)
        : m_path(std::move(path)) {}

    // $VELMORA_HID_STATE when set, else hid-state.json in the first folder of the user's that
    // is private (the runtime folder, one in the temporary folder, one in the cache folder);
    // empty when there is none.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return m_path; }
    // A missing file is an empty mapping; an unreadable one reads as none.
    std::optional<UserKeyMapping> read() const;
    // Replaces the file atomically (a sibling temporary file with a unique name, renamed over
    // it), never following a link planted beside it or in its place.
    bool write(const UserKeyMapping& mapping, std::string& error) const;

private:
    std::filesystem::path m_path;
};

} // namespace velmora::sim
