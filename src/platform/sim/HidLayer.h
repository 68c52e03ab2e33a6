#pragma once

#include "platform/sim/HidStateFile.h"

#include <cstdint>
#include <optional>

namespace velmora::sim {

// Applies the user key mapping that the hidutil stand-in last stored to the physical keys: its
// Caps Lock entry, the one Velmora installs, and no other.
// The state file is read again whenever it has changed on disk: looked at before every key, or,
// where its owner watches the file itself, when told.
class HidLayer {
public:
    enum class Check { everyKey, whenTold };

    HidLayer() = default; // no state file: every key passes unchanged
    explicit HidLayer(std::filesystem::path stateFile, Check check = Check::everyKey)
        : m_file(std::move(stateFile))
        , m_check(check) {}

    // The virtual key code the key produces; none when it maps to a usage without a key code.
    std::optional<int> map(int virtualKeyCode);
    // The file may have changed: it is read again now, whatever its stamp says.
    void fileChanged() {
        m_loaded.reset();
        reloadIfChanged();
    }

private:
    // What stat says of the state file; a different stamp means different content.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void reloadIfChanged();

    std::optional<HidStateFile> m_file;
    Check m_check = Check::everyKey;
    UserKeyMapping m_mapping;
    std::optional<FileStamp> m_loaded;
    // The file had changed only just before it was loaded. File systems stamp changes from a
    // coarse clock, so a rewrite of the same size soon after may keep the stamp (and even the
    // inode, which the rename freed): until the change is safely in the past, the layer reads
    // the file again at every key instead of trusting the stamp.
    bool m_loadedRacily = false;
};

} // namespace velmora::sim
