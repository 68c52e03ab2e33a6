#include "RecordingConsole.h"
#include "TempDir.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/PrivateFolder.h"
#include "platform/qt/QtInstanceChannel.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using Claim = InstanceChannel::Claim;

constexpr const char* openConfig = "com.user.Velmora.OpenConfig";

uid_t nobody() {
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

// Runs the event loop until `done` holds; the bound only keeps a broken case from hanging.
bool pumpUntil(const std::function<bool()>& done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// Sends without the risk of SIGPIPE: the other end may have closed already. Apple's systems
// have no MSG_NOSIGNAL; the test programs ignore the signal instead (see InstanceChannelTest).
void sendBytes(int fd, const std::string& bytes) {
    [[maybe_unused]] const auto sent = ::send(fd, bytes.data(), bytes.size(), 0);
}

// A socket that closes on exec, made as every POSIX system can.
int closeOnExecSocket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return fd;
}

// A peer that speaks raw bytes, as anything that finds the socket may.
class RawPeer {
public:
    explicit RawPeer(const fs::path& socket)
        : m_fd(closeOnExecSocket()) {
        const sockaddr_un address = addressOf(socket.string());
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~RawPeer() { ::close(m_fd); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes) const { sendBytes(m_fd, bytes); }
    // Reads what has come; true once the other end has closed.
    bool closed() {
        char buffer[512];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_received.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    const std::string& received() const { return m_received; }

private:
    int m_fd;
    bool m_connected = false;
    std::string m_received;
};

class InstanceChannelTest : public ::testing::Test {
protected:
    // A write to a peer that has gone fails with EPIPE rather than ending the test program.
    InstanceChannelTest() { std::signal(SIGPIPE, SIG_IGN); }

    fs::path folder() const { return dir / "channel"; }
    fs::path socket() const { return folder() / "instance.sock"; }

    QtInstanceChannel::Options options(std::vector<fs::path> folders = {}) const {
        QtInstanceChannel::Options result;
        result.folders = folders.empty() ? std::vector<fs::path>{folder()} : std::move(folders);
        // Only a launch that never gets through waits this long.
        result.handOverLimit = std::chrono::seconds(20);
        result.serverLimits = {.idleLimit = std::chrono::milliseconds(200), .maxConnections = 4};
        return result;
    }

    // The running instance, listening, with what it hears kept in `heard`.
    QtInstanceChannel& startInstance() {
        instance = std::make_unique<QtInstanceChannel>(options(), console);
        EXPECT_EQ(instance->claimOrHandOver(openConfig), Claim::running);
        instance->listen([this](const std::string& message) { heard.push_back(message); });
        return *instance;
    }

    // Another launch, on a thread of its own so the instance's event loop can answer it.
    Claim launchAgain(const std::string& message = openConfig) {
        QtInstanceChannel other(options(), otherConsole);
        auto claim = std::async(std::launch::async, [&] { return other.claimOrHandOver(message); });
        pumpUntil(
            [&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return claim.get();
    }

    test::TempDir dir;
    test::RecordingConsole console;
    test::RecordingConsole otherConsole;
    std::unique_ptr<QtInstanceChannel> instance;
    std::vector<std::string> heard;
};

TEST_F(InstanceChannelTest, ASecondLaunchHandsOverAndTheInstanceHearsIt) {
    startInstance();
    EXPECT_EQ(instance->folder(), folder());
    EXPECT_EQ(launchAgain(), Claim::handedOver);
    EXPECT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{openConfig});
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(otherConsole.lines().empty());
}

TEST_F(InstanceChannelTest, ALaunchAfterTheInstanceEndedRunsItself) {
    startInstance();
    instance.reset(); // the lock goes with it; a crash leaves the socket file behind, too
    QtInstanceChannel next(options(), console);
    EXPECT_EQ(next.claimOrHandOver(openConfig), Claim::running);
    EXPECT_EQ(launchAgain(), Claim::handedOver);
}

TEST_F(InstanceChannelTest, MessagesThatComeBeforeListeningAreKept) {
    instance = std::make_unique<QtInstanceChannel>(options(), console);
    ASSERT_EQ(instance->claimOrHandOver(openConfig), Claim::running);
    RawPeer early(socket());
    early.send("early\n");
    ASSERT_TRUE(pumpUntil([&] { return early.closed(); }));
    instance->listen([this](const std::string& message) { heard.push_back(message); });
    EXPECT_EQ(heard, std::vector<std::string>{"early"});
}

TEST_F(InstanceChannelTest, EachPeerIsReadOneShortLineAndClosed) {
    struct Case {
        const char* name;
        std::string sent;
        std::vector<std::string> heard;
        std::string answer;
    };
    const Case cases[] = {
        {"one line", "open\n", {"open"}, "\n"},
        {"two lines", "first\nsecond\n", {"first"}, "\n"},
        {"a line too long", std::string(4096, 'x') + "\n", {}, ""},
        {"no end of line", std::string(100, 'x'), {}, ""},
        {"nothing", "", {}, ""},
    };
    startInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        RawPeer peer(socket());
        ASSERT_TRUE(peer.connected());
        peer.send(c.sent);
        EXPECT_TRUE(pumpUntil([&] { return peer.closed(); }));
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(peer.received(), c.answer);
    }
}

TEST_F(InstanceChannelTest, IdleAndSurplusConnectionsAreClosedAndALaunchStillGetsThrough) {
    startInstance();
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawPeer>(socket()));
    }
    int mostOpen = 0;
    EXPECT_TRUE(pumpUntil([&] {
        mostOpen = std::max(mostOpen, instance->openConnections());
        return std::all_of(idle.begin(), idle.end(), [](auto& peer) { return peer->closed(); });
    }));
    EXPECT_LE(mostOpen, 4);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(launchAgain(), Claim::handedOver);
    EXPECT_TRUE(pumpUntil([&] { return heard.size() == 1; }));
}

TEST_F(InstanceChannelTest, AFolderThatIsNotPrivateIsPassedOverAndItsServerNeverHeard) {
    const fs::path planted = dir / "planted";
    ::mkdir(planted.c_str(), 0777);
    ::chmod(planted.c_str(), 0777);
    if (::geteuid() == 0) {
        ::chown(planted.c_str(), nobody(), nobody());
    }
    QLocalServer other; // "another server", waiting for a launch to hand over to it
    ASSERT_TRUE(other.listen(QString::fromStdString((planted / "instance.sock").string())));

    QtInstanceChannel channel(options({planted, folder()}), console);
    EXPECT_EQ(channel.claimOrHandOver(openConfig), Claim::running);
    EXPECT_EQ(channel.folder(), folder());
    const std::string reason =
        ::geteuid() == 0 ? "belongs to another user" : "is open to other users (mode 0777)";
    EXPECT_EQ(console.lines(), std::vector<std::string>{"InstanceChannel: Not using " +
                                                        planted.string() + ": " + reason});
    QCoreApplication::processEvents();
    EXPECT_FALSE(other.hasPendingConnections());
}

// A link or a folder where the lock file belongs would turn the rule off; every launch passes
// that folder over alike and meets the others in the next one.
TEST_F(InstanceChannelTest, AFolderWhoseLockCannotBeTakenIsPassedOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& lock)> plant;
        std::string reason;
    };
    const Case cases[] = {
        {"a link", [](const fs::path& lock) { fs::create_symlink("/dev/null", lock); },
         "is a symbolic link"},
        {"a dangling link", [](const fs::path& lock) { fs::create_symlink("elsewhere", lock); },
         "is a symbolic link"},
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, "Is a directory"},
        {"a FIFO", [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0600); },
         "is not a regular file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path spoilt = dir / ("spoilt-" + std::to_string(n));
        const fs::path next = dir / ("next-" + std::to_string(n++));
        ASSERT_TRUE(makePrivateFolder(spoilt).empty());
        c.plant(spoilt / "instance.lock");
        console.clear();
        otherConsole.clear();
        QtInstanceChannel first(options({spoilt, next}), console);
        EXPECT_EQ(first.claimOrHandOver(openConfig), Claim::running);
        EXPECT_EQ(first.folder(), next);
        const std::string line = "InstanceChannel: Not using " + spoilt.string() +
                                 ": cannot lock " + (spoilt / "instance.lock").string() + ": " +
                                 c.reason;
        EXPECT_EQ(console.lines(), std::vector<std::string>{line});
        std::vector<std::string> heardHere;
        first.listen([&](const std::string& message) { heardHere.push_back(message); });

        QtInstanceChannel second(options({spoilt, next}), otherConsole);
        auto claim =
            std::async(std::launch::async, [&] { return second.claimOrHandOver(openConfig); });
        pumpUntil(
            [&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(claim.get(), Claim::handedOver);
        EXPECT_TRUE(pumpUntil([&] { return !heardHere.empty(); }));
        EXPECT_EQ(otherConsole.lines(), std::vector<std::string>{line});
    }
}

TEST_F(InstanceChannelTest, WithoutAnyPrivateFolderTheLaunchStillRuns) {
    const fs::path file = dir / "not-a-folder";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    QtInstanceChannel channel(options({file}), console);
    EXPECT_EQ(channel.claimOrHandOver(openConfig), Claim::running);
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "InstanceChannel: Not using " + file.string() + ": is not a folder",
                  "InstanceChannel: No private folder for the instance channel; running without "
                  "it"}));
}

// Root stands in for the user and "nobody" for another one.
class InstanceChannelOtherUserTest : public InstanceChannelTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can act as another user";
        }
    }
};

// In a child process: become "nobody" and run `body`, whose result is the exit status.
pid_t asNobody(const std::function<int()>& body) {
    const uid_t other = nobody();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(other) != 0 || ::setuid(other) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    return child;
}

int exitStatusAfterPumping(pid_t child) {
    int status = 0;
    pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceChannelOtherUserTest, APeerOfAnotherUserIsNeverObeyed) {
    startInstance();
    // Open the way to the socket, as a careless folder would.
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder().c_str(), 0711);
    ::chmod(socket().c_str(), 0777);
    const std::string path = socket().string();
    const pid_t child = asNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return 101;
        }
        const std::string line = std::string(openConfig) + "\n";
        sendBytes(fd, line);
        char answer[16];
        return ::read(fd, answer, sizeof answer) > 0 ? 1 : 0; // closed unheard: no answer
    });
    EXPECT_EQ(exitStatusAfterPumping(child), 0);
    EXPECT_TRUE(heard.empty());

    RawPeer own(socket());
    own.send("own\n");
    EXPECT_TRUE(pumpUntil([&] { return own.closed(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"own"});
}

TEST_F(InstanceChannelOtherUserTest, AServerOfAnotherUserIsNotHandedTheMessage) {
    ASSERT_EQ(makePrivateFolder(folder()), "");
    FileLock held(folder() / "instance.lock"); // an instance holds the claim...
    std::string error;
    ASSERT_EQ(held.tryTake(error), FileLock::Result::taken);
    // ...but the socket is answered by another user's server.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(socket().string());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The launch connects only once the other user listens: else it would only find nobody
    // answering, however long the child takes to get there.
    int listening[2];
    ASSERT_EQ(::pipe(listening), 0);
    const pid_t child = asNobody([&] {
        ::close(listening[0]);
        if (::listen(server, 4) != 0) { // the kernel records who listens
            return 101;
        }
        ::close(listening[1]);
        const int peer = ::accept(server, nullptr, nullptr);
        char buffer[256];
        int total = 0;
        for (ssize_t got; (got = ::read(peer, buffer, sizeof buffer)) > 0;) {
            total += static_cast<int>(got);
        }
        return total;
    });
    ::close(server);
    ::close(listening[1]);
    char none = 0;
    ASSERT_EQ(::read(listening[0], &none, 1), 0); // returns once the child listens (or ended)
    ::close(listening[0]);

    QtInstanceChannel channel(options(), console);
    EXPECT_EQ(channel.claimOrHandOver(openConfig), Claim::failed);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"InstanceChannel: " + socket().string() +
                                                        " is served by another user; not "
                                                        "handing over"});
    EXPECT_EQ(exitStatusAfterPumping(child), 0); // it read nothing
}

} // namespace
} // namespace velmora::platform
