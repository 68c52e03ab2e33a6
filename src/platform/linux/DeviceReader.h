#pragma once

#include "platform/linux/DeviceHub.h"
#include "platform/linux/GrabWatchdog.h"
#include "platform/linux/JobControlStops.h"
#include "platform/linux/MainHandoff.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

namespace velmora::devices {

// The device reader: a thread of its own that reads the devices, so that a busy main thread never
// stops the keyboard. Each key event of a grabbed device goes to the main thread's taps through
// the handoff; when no answer comes within the bound, it passes untouched, with every event behind
// it and every event after it until the main thread has taken the disable notice (as the
// platform disables a tap that times out).
class DeviceReader {
public:
    struct Options {
        std::optional<std::filesystem::path> hidStateFile;
        std::chrono::milliseconds answerBound{1000};
    };
    // Told on the reader's thread; each only hands work to the main queue.
    struct Notices {
        std::function<void()> keyboardAdded;
        std::function<void()> interrupted;
        std::function<void()> stalled;
        std::function<void(std::string line)> said;
    };

    DeviceReader(DeviceSystem& system, VirtualKeyboard& output, MainHandoff& handoff,
                 Options options, Notices notices);
    // Stops the thread, which releases every key the virtual keyboard holds, then every grab.
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    // The first scan, on the calling thread; then the thread starts. False when the devices
    // cannot be read (the thread does not start); none there yet is no failure: they are taken
    // as they come.
    bool start();

    // From the main thread; the reader applies them at once.
    void setTapsLive(bool live);
    void acknowledgeInterruption(bool live);
    void endStall();

private:
    struct Control {
        bool live = false;
        bool acknowledge = false;
        bool quit = false;
    };

    void run();
    bool applyControl(); // false: quit
    // A stop asked for: the keyboards go back, the process stops, and they are taken again.
    void takeStops();
    // The watchdog ended the grabs while the process was stopped.
    void takeWatchdogNews(bool readable);
    void route(const platform::KeyEventRecord& event, KeySource source);
    void routeRaw(int code, std::int32_t value);
    // Whatever the main thread has not answered yet reaches the applications from here, in order.
    void settle();
    // The item straight to the applications, after everything that waits ahead of it.
    void passOn(const Handed& item);
    void toApplications(const Handed& item);
    void noticeOverdue();
    int pollTimeout() const;
    void wake() const;

    VirtualKeyboard& m_output;
    MainHandoff& m_handoff;
    Options m_options;
    Notices m_notices;
    DeviceSystem& m_system;
    DeviceHub m_hub;
    int m_wake[2] = {-1, -1};
    std::mutex m_controlMutex;
    Control m_control;
    bool m_live = false; // the reader's own copy, taken when it applies the control
    std::atomic<bool> m_stalled = false;
    std::vector<pollfd> m_pollFds;           // the reader thread's own
    std::vector<DeviceHub::Watch> m_watches; // the reader thread's own
    std::vector<std::uint64_t> m_readable;   // the reader thread's own
    std::unique_ptr<GrabWatchdog> m_watchdog;
    std::unique_ptr<JobControlStops> m_stops;
    std::thread m_thread;
};

} // namespace velmora::devices
