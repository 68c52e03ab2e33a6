#include "model/SystemKeyID.h"

#include <array>

namespace velmora::model {
namespace {

struct SystemKeyInfo {
    SystemKeyID key;
    std::string_view caseName;
    std::string_view displayName;
    std::string_view symbol;
};

constexpr std::array<SystemKeyInfo, systemKeyCount> systemKeyTable{{
    {SystemKeyID::volumeUp, "volumeUp", "Volume Up", "🔊"},
    {SystemKeyID::volumeDown, "volumeDown", "Volume Down", "🔉"},
    {SystemKeyID::brightnessUp, "brightnessUp", "Brightness Up", "🔆"},
    {SystemKeyID::brightnessDown, "brightnessDown", "Brightness Down", "🔅"},
    {SystemKeyID::missionControl, "missionControl", "Mission Control", "⌃↑"},
    {SystemKeyID::keyboardBacklightDown, "keyboardBacklightDown", "Keyboard Backlight Down",
     "⌨️-"},
    {SystemKeyID::keyboardBacklightUp, "keyboardBacklightUp", "Keyboard Backlight Up", "⌨️+"},
    {SystemKeyID::mute, "mute", "Mute", "🔇"},
    {SystemKeyID::playPause, "playPause", "Play/Pause", "⏯"},
    {SystemKeyID::nextTrack, "nextTrack", "Next Track", "⏭"},
    {SystemKeyID::previousTrack, "previousTrack", "Previous Track", "⏮"},
    {SystemKeyID::launchpad, "launchpad", "Launchpad", "🚀"},
}};

constexpr std::array<SystemKeyID, systemKeyCount> makeAllSystemKeys() {
    std::array<SystemKeyID, systemKeyCount> keys{};
    for (std::size_t row = 0; row < systemKeyTable.size(); ++row) {
        keys[row] = systemKeyTable[row].key;
    }
    return keys;
}

constexpr auto allKeys = makeAllSystemKeys();

const SystemKeyInfo& info(SystemKeyID key) {
    for (const SystemKeyInfo& row : systemKeyTable) {
        if (row.key == key) {
            return row;
        }
    }
    return systemKeyTable.front(); // unreachable for a valid enumerator
}

} // namespace

std::optional<SystemKeyID> systemKeyFromRaw(long long raw) {
    for (const SystemKeyInfo& row : systemKeyTable) {
        if (rawValue(row.key) == raw) {
            return row.key;
        }
    }
    return std::nullopt;
}

std::span<const SystemKeyID> allSystemKeys() {
    return allKeys;
}

std::string_view displayName(SystemKeyID key) {
    return info(key).displayName;
}

std::string_view symbol(SystemKeyID key) {
    return info(key).symbol;
}

std::string_view caseName(SystemKeyID key) {
    return info(key).caseName;
}

std::optional<SystemKeyID> systemKeyFromCaseName(std::string_view name) {
    for (const SystemKeyInfo& row : systemKeyTable) {
        if (row.caseName == name) {
            return row.key;
        }
    }
    return std::nullopt;
}

} // namespace velmora::model
