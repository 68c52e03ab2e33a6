#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace velmora::devices {

// A stop that cannot be caught (SIGSTOP, a debugger's breakpoint) would keep every keyboard
// grabbed by a process that reads nothing. The watchdog is a small process of its own that holds
// the grabbed devices' open files too (a grab belongs to the open file, so it can end it): once
// the device reader's thread has been stopped for a moment, it lets go of every grab, lets every
// key of Velmora's keyboard come up, and says so. The reader, running again, takes note and grabs
// again. The watchdog ends with its owner, a killed one included.
class GrabWatchdog {
public:
    // Forked from the calling thread (which must outlive the session: the watchdog dies with
    // it); `keyboardFd` writes Velmora's keyboard, `keyboardNode` is where it is read. None when
    // the process cannot be made.
    static std::unique_ptr<GrabWatchdog> start(int keyboardFd, const std::string& keyboardNode);
    ~GrabWatchdog(); // the watchdog ends and is reaped
    GrabWatchdog(const GrabWatchdog&) = delete;
    GrabWatchdog& operator=(const GrabWatchdog&) = delete;

    // The thread whose stop counts (the device reader's), by its id.
    void watchThread(pid_t thread);
    // A device the watchdog may let go of, and one it must close (so that it holds no node open).
    void hold(std::uint64_t device, int fd);
    void forget(std::uint64_t device);

    // Readable when the watchdog has let go of the grabs (-1 once it is gone); drain() reads it.
    int fd() const { return m_alive ? m_socket : -1; }
    void drain();
    // Whether it has let go of them, or begun to, since the last call. Cheap (no system call):
    // the reader asks before every event it reads, since it may have been stopped anywhere.
    bool hasLetGo();

private:
    GrabWatchdog(pid_t child, int socket, std::atomic<std::uint32_t>* letGoCount)
        : m_child(child)
        , m_socket(socket)
        , m_letGoCount(letGoCount) {}

    pid_t m_child;
    int m_socket;
    // Shared with the watchdog, which counts once before it lets go and once after: whoever
    // runs again after its first count knows, before anything of the let-go can be seen.
    std::atomic<std::uint32_t>* m_letGoCount;
    std::uint32_t m_seen = 0;
    bool m_alive = true;
};

} // namespace velmora::devices
