#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace velmora::model {

// Media and system keys, which arrive as system-defined events. The raw value is the key type
// carried in bits 16-23 of the event's data1 word.
enum class SystemKeyID : int {
    volumeUp = 0,
    volumeDown = 1,
    brightnessUp = 2,
    brightnessDown = 3,
    missionControl = 4,
    keyboardBacklightDown = 5,
    keyboardBacklightUp = 6,
    mute = 7,
    playPause = 16,
    nextTrack = 19,
    previousTrack = 20,
    launchpad = 131,
};

inline constexpr std::size_t systemKeyCount = 12;

constexpr int rawValue(SystemKeyID key) {
    return static_cast<int>(key);
}

std::optional<SystemKeyID> systemKeyFromRaw(long long raw);
std::span<const SystemKeyID> allSystemKeys();

std::string_view displayName(SystemKeyID key);
std::string_view symbol(SystemKeyID key);
std::string_view caseName(SystemKeyID key);
std::optional<SystemKeyID> systemKeyFromCaseName(std::string_view name);

} // namespace velmora::model
