#include "platform/linux/DeviceReader.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace velmora::devices {

DeviceReader::DeviceReader(DeviceSystem& system, VirtualKeyboard& output, MainHandoff& handoff,
                           Options options, Notices notices)
    : m_output(output)
    , m_handoff(handoff)
    , m_options(std::move(options))
    , m_notices(std::move(notices))
    , m_system(system)
    , m_hub(system, output, m_options.hidStateFile,
            {.route = [this](const platform::KeyEventRecord& event,
                             KeySource source) { route(event, source); },
             .routeRaw = [this](int code, std::int32_t value) { routeRaw(code, value); },
             .dropUnanswered = [this] { m_handoff.takeBack(); },
             .keyboardAdded = [this] { m_notices.keyboardAdded(); },
             .interrupted = [this] { m_notices.interrupted(); },
             .opened =
                 [this](std::uint64_t device, int fd) {
                     if (m_watchdog) {
                         m_watchdog->hold(device, fd);
                     }
                 },
             .closed =
                 [this](std::uint64_t device) {
                     if (m_watchdog) {
                         m_watchdog->forget(device);
                     }
                 },
             .grabsLost = [this] { return m_watchdog && m_watchdog->hasLetGo(); },
             .said =
                 [this](std::string line) {
                     if (m_notices.said) {
                         m_notices.said(std::move(line));
                     }
                 }}) {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
}

DeviceReader::~DeviceReader() {
    {
        const std::lock_guard lock(m_controlMutex);
        m_control.quit = true;
    }
    m_handoff.close(); // what the main thread has not answered goes nowhere now
    wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_hub.releaseEverything();
    for (const int fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool DeviceReader::start() {
    if (m_wake[0] < 0) {
        return false;
    }
    // Forked here, on the thread that made the session: the watchdog dies with that thread.
    m_watchdog = m_system.startWatchdog(m_output.device());
    m_hub.rescan();
    if (!m_hub.canRead()) {
        m_watchdog.reset();
        return false;
    }
    m_stops = m_system.catchJobControlStops();
    m_thread = std::thread([this] { run(); });
    return true;
}

void DeviceReader::setTapsLive(bool live) {
    {
        const std::lock_guard lock(m_controlMutex);
        m_control.live = live;
    }
    wake();
}

void DeviceReader::acknowledgeInterruption(bool live) {
    {
        const std::lock_guard lock(m_controlMutex);
        m_control.live = live;
        m_control.acknowledge = true;
    }
    wake();
}

void DeviceReader::endStall() {
    m_stalled = false;
}

void DeviceReader::wake() const {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
}

bool DeviceReader::applyControl() {
    char bytes[64];
    while (::read(m_wake[0], bytes, sizeof bytes) > 0) {
    }
    Control control;
    {
        const std::lock_guard lock(m_controlMutex);
        control = m_control;
        m_control.acknowledge = false;
    }
    if (control.quit) {
        return false;
    }
    m_live = control.live;
    if (control.acknowledge) {
        m_hub.acknowledgeInterruption(m_live);
    } else {
        m_hub.setGrabWanted(m_live);
    }
    return true;
}

void DeviceReader::takeStops() {
    const JobControlStops::Taken taken = m_stops->take();
    if (taken.stopAsked) {
        m_hub.giveBack();
        JobControlStops::stopNow(); // returns once continued
        m_hub.grabAgain();
    } else if (taken.continued) {
        m_hub.grabAgain(); // what a stop from outside left ungrabbed
    }
}

void DeviceReader::takeWatchdogNews(bool readable) {
    if (readable) {
        m_watchdog->drain();
    }
    // What waited for the main thread was typed before the stop, and its releases went to
    // everyone meanwhile: it goes nowhere, and nothing stays down.
    m_hub.noticeGrabsLost();
}

void DeviceReader::run() {
    if (m_watchdog) {
        m_watchdog->watchThread(::gettid());
    }
    constexpr std::size_t firstDevice = 6;
    for (;;) {
        // The HID layer's state comes before the keys: a key typed after a change of the
        // mapping is read with the new mapping.
        // Filled afresh each round but kept between rounds: no allocation on the way of a key.
        std::vector<pollfd>& fds = m_pollFds;
        std::vector<DeviceHub::Watch>& watches = m_watches;
        fds.assign({{m_wake[0], POLLIN, 0}});
        for (const int fd : {m_system.changesFd(), m_output.ledRequestFd(), m_hub.hidStateFd(),
                             m_watchdog ? m_watchdog->fd() : -1, m_stops ? m_stops->fd() : -1}) {
            fds.push_back({fd, POLLIN, 0}); // poll skips a negative descriptor
        }
        m_hub.watches(watches);
        for (const DeviceHub::Watch& watch : watches) {
            fds.push_back({watch.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), pollTimeout()) < 0) {
            continue; // a signal
        }
        // A stop comes first: what waits from before it must not pass as overdue.
        if (m_watchdog) {
            takeWatchdogNews(fds[4].revents != 0);
        }
        if ((fds[5].revents & POLLIN) != 0) {
            takeStops();
        }
        noticeOverdue();
        if ((fds[0].revents & POLLIN) != 0 && !applyControl()) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            m_system.takeChanges();
            m_hub.rescan();
        }
        if ((fds[2].revents & POLLIN) != 0) {
            m_hub.mirrorLedRequests();
        }
        if ((fds[3].revents & POLLIN) != 0) {
            m_hub.takeHidStateChanges();
        }
        // All that came at once is read together, in the order the kernel took it.
        m_readable.clear();
        for (std::size_t i = 0; i < watches.size(); ++i) {
            if (fds[i + firstDevice].revents != 0) {
                m_readable.push_back(watches[i].device);
            }
        }
        if (!m_readable.empty()) {
            m_hub.read(m_readable);
        }
    }
}

int DeviceReader::pollTimeout() const {
    // Only to notice a main thread that does not answer: no event waits for this.
    const auto due = m_handoff.dueAt(m_options.answerBound);
    if (!due) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*due - MainHandoff::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void DeviceReader::noticeOverdue() {
    const auto due = m_handoff.dueAt(m_options.answerBound);
    if (m_stalled || !due || MainHandoff::Clock::now() < *due) {
        return;
    }
    settle();
    m_stalled = true;
    m_notices.stalled();
}

void DeviceReader::route(const platform::KeyEventRecord& event, KeySource source) {
    const Handed item{event, std::nullopt, source};
    if (m_live && !m_stalled && m_handoff.push(item)) {
        return;
    }
    passOn(item);
}

void DeviceReader::routeRaw(int code, std::int32_t value) {
    const Handed item{{}, InputEvent{EV_KEY, static_cast<std::uint16_t>(code), value}};
    // It needs no taps, only its place: straight out unless events wait ahead of it.
    if (m_live && !m_stalled && !m_handoff.isIdle() && m_handoff.push(item)) {
        return;
    }
    passOn(item);
}

void DeviceReader::settle() {
    for (const Handed& item : m_handoff.takeBack()) {
        toApplications(item);
    }
}

void DeviceReader::passOn(const Handed& item) {
    settle();
    toApplications(item);
}

void DeviceReader::toApplications(const Handed& item) {
    if (item.rawKey) {
        m_output.passKey(item.rawKey->code, item.rawKey->value);
    } else {
        m_output.deliver({&item.event, 1}, item.source);
    }
}

} // namespace velmora::devices
