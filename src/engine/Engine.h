#pragma once

#include "interception/EventTapManager.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/EventServices.h"
#include "platform/Preferences.h"
#include "platform/ProcessRunner.h"
#include "store/HIDUtil.h"
#include "store/MappingStore.h"

#include <string>

namespace velmora::core {

// The ports the engine runs on.
struct EnginePorts {
    platform::Preferences& preferences;
    platform::Dispatch& dispatch;
    platform::ProcessRunner& processRunner;
    platform::Console& console;
    platform::EventServices& eventServices;
    std::string hidutilPath;
    const platform::Clock& clock;
};

// The interception engine, assembled once: the hidutil runner, the mapping store (which loads
// the list and queues the first Caps Lock refresh) and the tap manager over it. The program,
// the simulator, the tests, the benchmarks and the fuzzers all build it this way.
//
// It also follows the session: a keyboard that appears gets the Caps Lock mapping of the HID
// layer anew, and interception ended from the keyboard stops the tap manager.
class Engine {
public:
    explicit Engine(const EnginePorts& ports);
    // The Caps Lock work queued on the background refers to the store: it runs before the
    // store goes. Interception is not stopped here; that is the termination sequence's job.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const HIDUtil& hidUtil() const { return m_hidUtil; }
    MappingStore& store() { return m_store; }
    const MappingStore& store() const { return m_store; }
    EventTapManager& tapManager() { return m_tapManager; }
    const EventTapManager& tapManager() const { return m_tapManager; }

private:
    void refreshForNewKeyboard();

    platform::Dispatch& m_dispatch;
    HIDUtil m_hidUtil;
    MappingStore m_store;
    EventTapManager m_tapManager;
    platform::Subscription m_keyboardAdded;
    platform::Subscription m_interrupted;
};

} // namespace velmora::core
