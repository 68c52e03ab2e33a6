#include "platform/linux/DeviceReader.h"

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
            {.route = [this](const platform::KeyEventRecord& event) { route(event); },
             .keyboardAdded = [this] { m_notices.keyboardAdded(); },
             .interrupted = [this] { m_notices.interrupted(); }}) {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
}

DeviceReader::~DeviceReader() {
    {
        const std::lock_guard lock(m_controlMutex);
        m_control.quit = true;
    }
    m_handoff.close(); // a reader waiting for the main thread stops waiting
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
    m_hub.rescan();
    if (!m_hub.hasDevices()) {
        return false;
    }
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

void DeviceReader::run() {
    for (;;) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
        const int changes = m_system.changesFd();
        const int requests = m_output.ledRequestFd();
        for (const int fd : {changes, requests}) {
            fds.push_back({fd, POLLIN, 0}); // poll skips a negative descriptor
        }
        const std::vector<DeviceHub::Watch> watches = m_hub.watches();
        for (const DeviceHub::Watch& watch : watches) {
            fds.push_back({watch.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue; // a signal
        }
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
        for (std::size_t i = 0; i < watches.size(); ++i) {
            if (fds[i + 3].revents != 0) {
                m_hub.read(watches[i].device);
            }
        }
    }
}

void DeviceReader::route(const platform::KeyEventRecord& event) {
    if (!m_live || m_stalled) {
        m_output.deliver(event);
        return;
    }
    switch (m_handoff.deliver(event, m_options.answerBound)) {
    case MainHandoff::Outcome::answered:
    case MainHandoff::Outcome::closed:
        return;
    case MainHandoff::Outcome::timedOut:
        m_output.deliver(event);
        m_stalled = true;
        m_notices.stalled();
        return;
    }
}

} // namespace velmora::devices
