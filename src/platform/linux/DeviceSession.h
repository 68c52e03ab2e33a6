#pragma once

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/EventServices.h"
#include "platform/linux/DeviceReader.h"
#include "platform/linux/DeviceSystem.h"
#include "platform/linux/MainHandoff.h"
#include "platform/linux/VirtualKeyboard.h"
#include "platform/sim/TapChain.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::devices {

struct DeviceSessionOptions {
    // The HID layer's user key mapping, as the hidutil stand-in stores it.
    std::optional<std::filesystem::path> hidStateFile;
    // How long a key waits for the taps before it passes untouched.
    std::chrono::milliseconds answerBound{1000};
    // Where the session's lines go (devices grabbed and given back, failures), on the main
    // thread; none: nowhere. They never name a key.
    platform::Console* console = nullptr;
};

// The keyboard session of a Linux machine: the pipeline of the simulated session with real ends.
// The machine's keyboards, grabbed through evdev, go through the HID layer and the keyboard model
// (on the device reader's thread), then through the session taps (on the main thread), and what
// passes reaches every application through one uinput keyboard named "Velmora".
//
// The keyboards are grabbed only while a tap of the session is enabled; when none is (interception
// stopped, the program ending), every key the virtual keyboard holds goes up and every grab ends.
// Both Shift keys and Escape end interception from the keyboard, whatever the mappings say.
class DeviceSession : public platform::EventServices {
public:
    DeviceSession(DeviceSystem& system, platform::Dispatch& dispatch,
                  DeviceSessionOptions options = {});
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The keyboards can be read and uinput written: the session's ends are set up. Until they are,
    // each call tries again. While the seat is not this session's, the answer it had before.
    bool isTrusted();
    // Why it is not: another device session runs (rather than a missing permission).
    bool anotherSessionRuns() const { return m_anotherSession; }

    // Whether this login session is the active one of its seat. Not active, the session holds no
    // device: every key the virtual keyboard holds goes up, every grab ends, and every keyboard,
    // pass-through and the virtual keyboard close (the taps stay as they are). Active again, what
    // was open opens anew. True when the devices are open afterwards.
    bool setSeatActive(bool active);

    std::optional<platform::TapPort> createTap(platform::TapOption option, std::uint64_t eventMask,
                                               platform::TapCallback callback,
                                               void* userInfo) override;
    std::optional<platform::RunLoopSource>
    createRunLoopSource(const platform::TapPort& tap) override;
    void addToMainRunLoop(const platform::RunLoopSource& source) override;
    void removeFromMainRunLoop(const platform::RunLoopSource& source) override;
    void enableTap(const platform::TapPort& tap, bool enabled) override;
    // Created events carry no flags: applications see exactly the modifiers the event asks for.
    std::optional<platform::KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                                bool keyDown) override;
    void post(const platform::KeyEventRecord& event) override;

protected:
    void releaseTap(std::uint64_t id) override;
    void releaseSource(std::uint64_t id) override;

private:
    bool setUp();
    void closeDevices();
    void tapsChanged();
    bool tapsLive() const;
    void serve();
    void deliver(const sim::Delivery& delivery);
    void onStalled();
    void onKeyboardAdded();
    void onInterrupted();
    // Queues work for the main thread that is dropped should the session be gone by then.
    void onMain(void (DeviceSession::*work)());
    // A line for the console, from any thread.
    void say(std::string line);

    DeviceSystem& m_system;
    platform::Dispatch& m_dispatch;
    DeviceSessionOptions m_options;
    sim::TapChain m_chain;
    MainHandoff m_handoff;
    std::unique_ptr<VirtualKeyboard> m_output;
    std::unique_ptr<DeviceReader> m_reader;
    platform::Subscription m_watch;
    std::uint64_t m_grabFloor = 0; // taps older than the last chord do not grab again
    bool m_live = false;
    bool m_seatActive = true;
    bool m_reopen = false; // the devices were open when the seat went to another session
    bool m_holdingTapChanges = false;
    bool m_serving = false;
    bool m_anotherSession = false;
    std::vector<platform::KeyEventRecord> m_served;
    std::shared_ptr<DeviceSession*> m_self;
};

} // namespace velmora::devices
