#include "platform/qt/QtInstanceChannel.h"

#include "platform/posix/PeerCredentials.h"
#include "platform/posix/PrivateFolder.h"

#include <QLocalSocket>

#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace velmora::platform {
namespace {

constexpr const char* socketName = "instance.sock";
constexpr const char* lockName = "instance.lock";
constexpr std::size_t maxEarlyMessages = 8;
constexpr auto retryPause = std::chrono::milliseconds(50);
constexpr int connectTimeoutMs = 500;
constexpr int answerTimeoutMs = 2000;

bool socketPathFits(const std::filesystem::path& path) {
    return path.native().size() < sizeof(sockaddr_un::sun_path);
}

QString socketPath(const std::filesystem::path& folder) {
    return QString::fromStdString((folder / socketName).native());
}

} // namespace

QtInstanceChannel::QtInstanceChannel(const std::string& bundleIdentifier)
    : m_options{.folders = privateFolderCandidates(bundleIdentifier)}
    , m_console(m_standardOutput) {}

QtInstanceChannel::QtInstanceChannel(Options options, Console& console)
    : m_options(std::move(options))
    , m_console(console) {}

QtInstanceChannel::~QtInstanceChannel() = default;

// The first folder that is private, fits a socket path and whose lock can be taken or is held
// by a running instance. A lock that cannot be taken at all (a link or a folder in its place)
// makes the folder unusable: every launch passes it over alike and meets in the next one.
std::optional<FileLock::Result> QtInstanceChannel::chooseFolder() {
    for (const std::filesystem::path& folder : m_options.folders) {
        std::string problem = socketPathFits(folder / socketName) ? makePrivateFolder(folder)
                                                                  : "makes too long a socket path";
        if (problem.empty()) {
            auto lock = std::make_unique<FileLock>(folder / lockName);
            std::string error;
            const FileLock::Result result = lock->tryTake(error);
            if (result != FileLock::Result::failed) {
                m_folder = folder;
                m_lock = std::move(lock);
                return result;
            }
            problem = "cannot lock " + lock->file().string() + ": " + error;
        }
        m_console.line("InstanceChannel: Not using " + folder.string() + ": " + problem);
    }
    return std::nullopt;
}

InstanceChannel::Claim QtInstanceChannel::claimOrHandOver(const std::string& message) {
    const std::optional<FileLock::Result> lock = chooseFolder();
    if (!lock) {
        // Refusing to start would let whoever took the folders keep Velmora from running.
        m_console.line("InstanceChannel: No private folder for the instance channel; running "
                       "without it");
        return Claim::running;
    }
    return *lock == FileLock::Result::taken ? becomeInstance() : handOver(message);
}

// Holding the lock, any socket in the private folder was left by an instance that ended.
InstanceChannel::Claim QtInstanceChannel::becomeInstance() {
    const QString path = socketPath(*m_folder);
    QLocalServer::removeServer(path);
    m_server = std::make_unique<InstanceServer>(
        m_options.serverLimits, [this](const std::string& message) { receive(message); });
    std::string error;
    if (!m_server->listen(path, error)) {
        // Still the instance: the lock keeps every other launch from running beside it.
        m_console.line("InstanceChannel: Cannot listen on " + path.toStdString() + ": " + error);
    }
    return Claim::running;
}

InstanceChannel::Claim QtInstanceChannel::handOver(const std::string& message) {
    // The holder may not listen yet, or may just be ending: try until it answers, or until the
    // lock is free and this launch becomes the instance itself.
    const auto deadline = std::chrono::steady_clock::now() + m_options.handOverLimit;
    do {
        switch (tryHandOver(message)) {
        case Attempt::taken:
            return Claim::handedOver;
        case Attempt::refused:
            return Claim::failed;
        case Attempt::unanswered:
            break;
        }
        std::string error;
        if (m_lock->tryTake(error) == FileLock::Result::taken) {
            return becomeInstance();
        }
        std::this_thread::sleep_for(retryPause);
    } while (std::chrono::steady_clock::now() < deadline);
    m_console.line("InstanceChannel: The running instance did not answer");
    return Claim::failed;
}

QtInstanceChannel::Attempt QtInstanceChannel::tryHandOver(const std::string& message) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(*m_folder));
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return Attempt::unanswered;
    }
    if (peerUserId(static_cast<int>(socket.socketDescriptor())) != ::geteuid()) {
        m_console.line("InstanceChannel: " + socketPath(*m_folder).toStdString() +
                       " is served by another user; not handing over");
        socket.abort();
        return Attempt::refused;
    }
    socket.write(QByteArray::fromStdString(message + "\n"));
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(connectTimeoutMs)) {
        return Attempt::unanswered;
    }
    // The answer says the message was taken, not dropped by a busy or ending instance.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs)) {
            return Attempt::unanswered;
        }
    }
    return Attempt::taken;
}

void QtInstanceChannel::listen(std::function<void(const std::string& message)> onMessage) {
    m_onMessage = std::move(onMessage);
    for (const std::string& message : std::exchange(m_early, {})) {
        m_onMessage(message);
    }
}

void QtInstanceChannel::receive(const std::string& message) {
    if (m_onMessage) {
        m_onMessage(message);
    } else if (m_early.size() < maxEarlyMessages) {
        m_early.push_back(message);
    }
}

} // namespace velmora::platform
