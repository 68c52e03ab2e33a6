#pragma once

#include "platform/Console.h"
#include "platform/InstanceChannel.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/StdoutConsole.h"
#include "platform/qt/InstanceServer.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::platform {

// The single-instance rule on a local socket in a folder private to the user. A lock file
// beside the socket decides which launch runs: the one that takes it listens, every other one
// connects and hands its message over. So however many start at once exactly one runs, and no
// folder, socket or peer of another user is ever used or obeyed.
class QtInstanceChannel : public InstanceChannel {
public:
    struct Options {
        // Where the channel may live, most preferred first: the first that is (or can be made)
        // private to this user, whose socket path fits and whose lock file can be locked is
        // used.
        std::vector<std::filesystem::path> folders;
        // How long a launch keeps trying to reach the instance that holds the lock.
        std::chrono::milliseconds handOverLimit{10000};
        InstanceServer::Limits serverLimits;
    };

    // The channel of the program `bundleIdentifier` in this user's folders, reporting on
    // standard output.
    explicit QtInstanceChannel(const std::string& bundleIdentifier);
    QtInstanceChannel(Options options, Console& console);
    ~QtInstanceChannel() override;

    Claim claimOrHandOver(const std::string& message) override;
    void listen(std::function<void(const std::string& message)> onMessage) override;

    // The folder in use once a claim has chosen one.
    const std::optional<std::filesystem::path>& folder() const { return m_folder; }
    int openConnections() const { return m_server ? m_server->openConnections() : 0; }

private:
    // Picks the folder and tries its lock: none when no folder will do.
    std::optional<FileLock::Result> chooseFolder();
    Claim becomeInstance();
    Claim handOver(const std::string& message);
    enum class Attempt { taken, refused, unanswered };
    Attempt tryHandOver(const std::string& message);
    void receive(const std::string& message);

    StdoutConsole m_standardOutput;
    Options m_options;
    Console& m_console;
    std::optional<std::filesystem::path> m_folder;
    std::unique_ptr<FileLock> m_lock;
    std::unique_ptr<InstanceServer> m_server;
    std::function<void(const std::string&)> m_onMessage;
    std::vector<std::string> m_early; // messages that came before listen
};

} // namespace velmora::platform
