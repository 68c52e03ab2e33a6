#include "platform/linux/JobControlStops.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::devices {
namespace {

// Written by the handler, read by the device reader: 's' a stop asked for, 'c' continued.
int stopPipe[2] = {-1, -1};

constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void onSignal(int signal) {
    const char byte = signal == SIGCONT ? 'c' : 's';
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

JobControlStops::JobControlStops() {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        stopPipe[0] = stopPipe[1] = -1;
        return;
    }
    for (const int signal : stopSignals) {
        setAction(signal, onSignal);
    }
    setAction(SIGCONT, onSignal);
}

JobControlStops::~JobControlStops() {
    for (const int signal : stopSignals) {
        std::signal(signal, SIG_DFL);
    }
    std::signal(SIGCONT, SIG_DFL);
    for (int& fd : stopPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

int JobControlStops::fd() const {
    return stopPipe[0];
}

JobControlStops::Taken JobControlStops::take() {
    Taken taken;
    char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(stopPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            // Only the last word counts: a stop asked for and continued since is over.
            taken.stopAsked = bytes[i] == 's';
            taken.continued = taken.continued || bytes[i] == 'c';
        }
    }
    return taken;
}

void JobControlStops::stopNow() {
    ::kill(::getpid(), SIGSTOP);
}

} // namespace velmora::devices
