#pragma once

#include "platform/sim/HidStateFile.h"

#include <ctime>
#include <optional>

namespace velmora::sim {

// Applies the user key mapping that the hidutil stand-in last stored to the physical keys.
// The state file is read again whenever it has changed on disk.
class HidLayer {
public:
    HidLayer() = default; // no state file: every key passes unchanged
    explicit HidLayer(std::filesystem::path stateFile)
        : m_file(std::move(stateFile)) {}

    // The virtual key code the key produces; none when it maps to a usage without a key code.
    std::optional<int> map(int virtualKeyCode);

private:
    void reloadIfChanged();

    std::optional<HidStateFile> m_file;
    UserKeyMapping m_mapping;
    std::timespec m_loadedTime{};
    long long m_loadedSize = -1;
};

} // namespace velmora::sim
