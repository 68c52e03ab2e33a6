#pragma once

#include "platform/linux/FileWatcher.h"
#include "platform/linux/LoginSession.h"

#include <filesystem>

namespace velmora::devices {

// The login session's stand-in, where there is no login manager (the kernel tests' VM): a file
// that says "active" makes it active; any other word, or no file, does not. It follows the file
// as it changes (its folder must exist at the start).
class StandInLoginSession final : public LoginSession {
public:
    StandInLoginSession(std::filesystem::path file, platform::Dispatch& dispatch);

    bool isActive() const override { return m_active; }
    void setActiveChanged(ActiveChanged changed) override { m_changed = std::move(changed); }
    std::string describe() const override;

private:
    bool readFile() const;
    void fileChanged();

    std::filesystem::path m_file;
    FileWatcher m_watcher;
    platform::Subscription m_watch;
    bool m_active = false;
    ActiveChanged m_changed;
};

} // namespace velmora::devices
