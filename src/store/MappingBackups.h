#pragma once

#include "platform/Clock.h"
#include "platform/Preferences.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core {

// Copies of stored mapping documents that could not be read, kept in the preferences before
// the first edit replaces one, so that nothing of the user's list is lost for good. Each lies
// under "Velmora.MappingsBackup." and the UTC time it was kept, with "-2", "-3" and so on after
// a time that is taken. When the clock reads earlier than the newest backup (it was set back,
// or the preferences come from a snapshot), the new one takes the newest one's time with the
// next number: the names keep the order in which the backups were kept, and the oldest go
// first. The backup just kept is never one of them.
class MappingBackups {
public:
    static constexpr std::string_view keyPrefix = "Velmora.MappingsBackup.";
    static constexpr std::size_t maximumBackups = 3;

    MappingBackups(platform::Preferences& preferences, const platform::Clock& clock)
        : m_preferences(preferences)
        , m_clock(clock) {}

    // Stores `document` under a new key and removes the oldest backups past the limit, in one
    // write; answers the key. A document already kept is not kept twice: its key is the answer.
    std::string keep(std::string_view document);

    // The key of a backup kept at that time: "Velmora.MappingsBackup.20261218T194317Z", which
    // sorts as the times do.
    static std::string keyFor(double secondsSince1970);

    // Whether backup `a` was kept before backup `b`, by their keys: by time, then by number.
    static bool keptBefore(std::string_view a, std::string_view b);

private:
    std::string nextKey(const std::vector<std::string>& backups) const;
    void removeOldest(std::vector<std::string> backups);

    platform::Preferences& m_preferences;
    const platform::Clock& m_clock;
};

} // namespace velmora::core
