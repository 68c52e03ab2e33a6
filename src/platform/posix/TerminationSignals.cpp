#include "platform/posix/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

// Written by the signal handler, read on the main thread.
int signalPipe[2] = {-1, -1};

constexpr int terminationSignals[] = {SIGINT, SIGTERM};

// pipe2 is not on every POSIX system: the flags are set one by one.
bool openSignalPipe() {
    if (::pipe(signalPipe) != 0) {
        return false;
    }
    for (const int fd : signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(Dispatch& dispatch) {
    if (!openSignalPipe()) {
        return;
    }
    m_watch = dispatch.watchReadable(signalPipe[0], [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : terminationSignals) {
        sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    for (const int signal : terminationSignals) {
        std::signal(signal, SIG_DFL);
    }
    m_watch.reset();
    for (int& fd : signalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TerminationSignals::setHandler(std::function<void()> onRequest) {
    m_onRequest = std::move(onRequest);
}

void TerminationSignals::drain() {
    char bytes[64];
    bool requested = false;
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        requested = true;
    }
    if (requested && m_onRequest) {
        m_onRequest();
    }
}

} // namespace velmora::platform
