#include "platform/linux/GrabWatchdog.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// The watchdog is forked from a process that may run other threads, so it runs nothing but
// system calls: no allocation, no lock, no library state.
namespace velmora::devices {
namespace {

enum class Kind : std::uint32_t { thread = 1, hold = 2, forget = 3 };
struct Message {
    Kind kind;
    std::uint32_t unused;
    std::uint64_t value;
};
constexpr char letGoWord = 'g';

// How often the watchdog looks, and how many looks in a row must find the reader stopped: a stop
// is a stop once it lasts, not the moment of a profiler's sample.
constexpr int lookIntervalMs = 200;
constexpr int stoppedLooks = 2;
constexpr std::size_t maxDevices = 256;
constexpr std::size_t maxPath = 128;

struct Held {
    std::uint64_t device;
    int fd;
};

struct Watch {
    pid_t owner = 0;
    pid_t thread = 0;
    int socket = -1;
    int keyboardFd = -1;
    std::array<char, maxPath> keyboardNode{};
    std::array<Held, maxDevices> held{};
    std::size_t heldCount = 0;
    std::atomic<std::uint32_t>* letGoCount = nullptr;
};

// "/proc/OWNER/task/THREAD/stat" without the formatting functions.
void appendNumber(char*& at, long number) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0) {
        *at++ = digits[--count];
    }
}

void appendText(char*& at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
}

bool isStopped(const Watch& watch) {
    char path[96];
    char* at = path;
    appendText(at, "/proc/");
    appendNumber(at, watch.owner);
    appendText(at, "/task/");
    appendNumber(at, watch.thread);
    appendText(at, "/stat");
    *at = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char stat[512];
    const ssize_t length = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (length <= 0) {
        return false;
    }
    // "TID (NAME) STATE ...", and the name may hold anything, parentheses too.
    ssize_t close = length - 1;
    while (close >= 0 && stat[close] != ')') {
        --close;
    }
    if (close < 0 || close + 2 >= length) {
        return false;
    }
    const char state = stat[close + 2];
    return state == 'T' || state == 't'; // stopped by a signal, or by a tracer
}

// Every key Velmora's keyboard holds comes up, in one report.
void releaseKeys(const Watch& watch) {
    const int node = ::open(watch.keyboardNode.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (node < 0) {
        return;
    }
    unsigned char bits[KEY_CNT / 8 + 1] = {};
    const int got = ::ioctl(node, EVIOCGKEY(sizeof bits), bits);
    ::close(node);
    if (got < 0) {
        return;
    }
    input_event events[KEY_CNT + 1];
    std::size_t count = 0;
    for (int code = 0; code < KEY_CNT; ++code) {
        if ((bits[code / 8] & (1U << (code % 8))) != 0) {
            events[count] = {};
            events[count].type = EV_KEY;
            events[count].code = static_cast<std::uint16_t>(code);
            events[count].value = 0;
            ++count;
        }
    }
    if (count == 0) {
        return;
    }
    events[count] = {};
    events[count].type = EV_SYN;
    events[count].code = SYN_REPORT;
    ++count;
    [[maybe_unused]] const auto written =
        ::write(watch.keyboardFd, events, count * sizeof(input_event));
}

void letGo(const Watch& watch) {
    watch.letGoCount->fetch_add(1);
    bool any = false;
    for (std::size_t i = 0; i < watch.heldCount; ++i) {
        any = ::ioctl(watch.held[i].fd, EVIOCGRAB, 0) == 0 || any;
    }
    if (!any) {
        watch.letGoCount->fetch_sub(1); // the reader had given them back itself (job control)
        return;
    }
    releaseKeys(watch);
    watch.letGoCount->fetch_add(1);
    [[maybe_unused]] const auto sent = ::send(watch.socket, &letGoWord, 1, MSG_NOSIGNAL);
}

void forget(Watch& watch, std::uint64_t device) {
    for (std::size_t i = 0; i < watch.heldCount; ++i) {
        if (watch.held[i].device == device) {
            ::close(watch.held[i].fd);
            watch.held[i] = watch.held[--watch.heldCount];
            return;
        }
    }
}

// False once the owner has closed its end.
bool receive(Watch& watch) {
    for (;;) {
        Message message{};
        iovec part{&message, sizeof message};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(watch.socket, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got == 0) {
            return false;
        }
        if (got < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        int fd = -1;
        if (const cmsghdr* part = CMSG_FIRSTHDR(&header);
            part != nullptr && part->cmsg_type == SCM_RIGHTS) {
            std::memcpy(&fd, CMSG_DATA(part), sizeof fd);
        }
        if (message.kind == Kind::thread) {
            watch.thread = static_cast<pid_t>(message.value);
        } else if (message.kind == Kind::hold && fd >= 0) {
            forget(watch, message.value);
            if (watch.heldCount < maxDevices) {
                watch.held[watch.heldCount++] = {message.value, fd};
                fd = -1;
            }
        } else if (message.kind == Kind::forget) {
            forget(watch, message.value);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Only the descriptors it needs stay open: none of the owner's files (a lock, a socket) may
// outlive the owner in here.
void closeOthers(const Watch& watch) {
    int keep[] = {watch.socket, watch.keyboardFd};
    if (keep[0] > keep[1]) {
        std::swap(keep[0], keep[1]);
    }
    unsigned int from = 3;
    for (const int fd : keep) {
        if (fd >= static_cast<int>(from)) {
            if (fd > static_cast<int>(from)) {
                ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
            }
            from = static_cast<unsigned>(fd) + 1;
        }
    }
    ::close_range(from, ~0U, 0);
}

void quietSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr); // fails harmlessly for SIGKILL, SIGSTOP
    }
    // The terminal's signals are for the owner, which ends the watchdog in its own time.
    action.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void run(Watch& watch) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != watch.owner) {
        ::_exit(0); // the owner is already gone
    }
    quietSignals();
    closeOthers(watch);
    int stoppedFor = 0;
    bool released = false;
    for (;;) {
        pollfd wait{watch.socket, POLLIN, 0};
        if (::poll(&wait, 1, lookIntervalMs) > 0 && !receive(watch)) {
            ::_exit(0);
        }
        if (::getppid() != watch.owner) {
            ::_exit(0);
        }
        const bool stopped = watch.thread != 0 && isStopped(watch);
        stoppedFor = stopped ? stoppedFor + 1 : 0;
        if (stoppedFor >= stoppedLooks && !released) {
            letGo(watch);
            released = true;
        } else if (!stopped) {
            released = false;
        }
    }
}

void send(int socket, Kind kind, std::uint64_t value, int fd) {
    Message message{kind, 0, value};
    iovec part{&message, sizeof message};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    [[maybe_unused]] const auto sent = ::sendmsg(socket, &header, MSG_NOSIGNAL);
}

} // namespace

std::unique_ptr<GrabWatchdog> GrabWatchdog::start(int keyboardFd, const std::string& keyboardNode) {
    Watch watch;
    if (keyboardNode.size() >= maxPath) {
        return nullptr;
    }
    std::memcpy(watch.keyboardNode.data(), keyboardNode.c_str(), keyboardNode.size() + 1);
    void* shared = ::mmap(nullptr, sizeof(std::atomic<std::uint32_t>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        return nullptr;
    }
    watch.letGoCount = new (shared) std::atomic<std::uint32_t>(0);
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        ::munmap(shared, sizeof(std::atomic<std::uint32_t>));
        return nullptr;
    }
    watch.owner = ::getpid();
    watch.socket = pair[1];
    watch.keyboardFd = keyboardFd;
    const pid_t child = ::fork();
    if (child == 0) {
        run(watch);
    }
    ::close(pair[1]);
    if (child < 0) {
        ::close(pair[0]);
        ::munmap(shared, sizeof(std::atomic<std::uint32_t>));
        return nullptr;
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<GrabWatchdog>(new GrabWatchdog(child, pair[0], watch.letGoCount));
}

GrabWatchdog::~GrabWatchdog() {
    ::close(m_socket);
    ::kill(m_child, SIGKILL); // it may be stopped with its owner's group
    int status = 0;
    while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
    ::munmap(m_letGoCount, sizeof(std::atomic<std::uint32_t>));
}

void GrabWatchdog::watchThread(pid_t thread) {
    send(m_socket, Kind::thread, static_cast<std::uint64_t>(thread), -1);
}

void GrabWatchdog::hold(std::uint64_t device, int fd) {
    send(m_socket, Kind::hold, device, fd);
}

void GrabWatchdog::forget(std::uint64_t device) {
    send(m_socket, Kind::forget, device, -1);
}

void GrabWatchdog::drain() {
    char bytes[16];
    ssize_t count = 0;
    while (m_alive && (count = ::recv(m_socket, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
    }
    if (count == 0) {
        m_alive = false; // killed: nothing more comes, and nobody should poll for it
    }
}

bool GrabWatchdog::hasLetGo() {
    const std::uint32_t now = m_letGoCount->load();
    return std::exchange(m_seen, now) != now;
}

} // namespace velmora::devices
