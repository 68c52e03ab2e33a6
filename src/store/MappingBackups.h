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
// under "Velmora.MappingsBackup." and the UTC time it was kept; the oldest go first.
class MappingBackups {
public:
    static constexpr std::string_view keyPrefix = "Velmora.MappingsBackup.";
    static constexpr std::size_t maximumBackups = 3;

    MappingBackups(platform::Preferences& preferences, const platform::Clock& clock)
        : m_preferences(preferences)
        , m_clock(clock) {}

    // Stores `document` under a new key and removes the oldest backups past the limit; answers
    // the key. A document already kept is not kept twice: its key is the answer.
    std::string keep(std::string_view document);

    // The key of a backup kept at that time: "Velmora.MappingsBackup.20261218T194317Z", which
    // sorts as the times do.
    static std::string keyFor(double secondsSince1970);

private:
    std::string unusedKey() const;
    std::vector<std::string> backupKeys() const;
    void removeOldest();

    platform::Preferences& m_preferences;
    const platform::Clock& m_clock;
};

} // namespace velmora::core
