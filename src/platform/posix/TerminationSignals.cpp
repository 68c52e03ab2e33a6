#include "platform/posix/TerminationSignals.h"

#include "platform/posix/Pipe.h"

#include <csignal>
#include <unistd.h>

namespace velmora::platform {
namespace {

// Written by the signal handler, read on the main thread.
int signalPipe[2] = {-1, -1};
// How many termination signals have arrived; only the handler changes it.
volatile std::sig_atomic_t signalsReceived = 0;

// SIGHUP and SIGQUIT too: closing the terminal or Ctrl+\ must end the program through its
// termination sequence, or the HID layer keeps the Caps Lock mapping.
constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals whose default action ends the process without that sequence, and that mean nothing
// to Velmora: a stray one is ignored.
constexpr int ignoredSignals[] = {SIGUSR1, SIGUSR2, SIGALRM};

// The first signal asks the main thread for the termination sequence. A later one means the
// sequence is stuck or the user insists: the signal's default action ends the process at once.
void onSignal(int signal) {
    if (signalsReceived > 0) {
        std::signal(signal, SIG_DFL);
        ::raise(signal); // delivered as the handler returns
        return;
    }
    signalsReceived = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(Dispatch& dispatch) {
    if (!openPipe(signalPipe, true)) {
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
    for (const int signal : ignoredSignals) {
        std::signal(signal, SIG_IGN);
    }
    // Standard output may be a pipe whose reader has gone (velmora | head -n 1): a line that
    // cannot be written is dropped, it does not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::~TerminationSignals() {
    for (const int signal : terminationSignals) {
        std::signal(signal, SIG_DFL);
    }
    for (const int signal : ignoredSignals) {
        std::signal(signal, SIG_DFL);
    }
    std::signal(SIGPIPE, SIG_DFL);
    signalsReceived = 0;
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
