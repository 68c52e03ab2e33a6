#include "Simulator.h"

#include "interception/EventTapManager.h"
#include "platform/ManualDispatch.h"
#include "platform/MemoryPreferences.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/sim/Session.h"
#include "store/MappingStore.h"

namespace velmora::simtool {
namespace {

void perform(sim::Keyboard& keyboard, const ScriptStep& step) {
    using Action = ScriptStep::Action;
    if (step.isSystemKey) {
        if (step.action == Action::press || step.action == Action::tap) {
            keyboard.pressSystemKey(step.code);
        }
        if (step.action == Action::repeat) {
            keyboard.repeatSystemKey(step.code);
        }
        if (step.action == Action::release || step.action == Action::tap) {
            keyboard.releaseSystemKey(step.code);
        }
        return;
    }
    if (step.action == Action::press || step.action == Action::tap) {
        keyboard.press(step.code);
    }
    if (step.action == Action::repeat) {
        keyboard.autorepeat(step.code);
    }
    if (step.action == Action::release || step.action == Action::tap) {
        keyboard.release(step.code);
    }
}

} // namespace

void runSimulation(const SimulatorOptions& options, const std::vector<ScriptStep>& script,
                   platform::Console& console) {
    platform::MemoryPreferences preferences;
    if (options.mappingsDocument) {
        preferences.setData(core::MappingStore::userDefaultsKey, *options.mappingsDocument);
    }
    if (options.capsRemapped) {
        preferences.setBoolean(core::MappingStore::hidRemapKey, true);
    }
    if (options.capsDirect) {
        preferences.setBoolean(core::MappingStore::hidRemapTypeKey, true);
    }
    platform::ManualDispatch dispatch;
    platform::PosixProcessRunner runner;
    const core::HIDUtil hidUtil(runner, console, options.hidutilPath);
    core::MappingStore store(preferences, dispatch, hidUtil, console);
    dispatch.drainAll(); // a stale remapping from the seeded state is cleared before the start

    sim::Session session({.hidStateFile = options.hidStateFile});
    session.setApplicationObserver([&console](const sim::Delivery& delivery) {
        console.line(describeDelivery(delivery.event));
    });
    core::EventTapManager tapManager(session, store, console);

    tapManager.start();
    dispatch.drainAll(); // the Caps Lock state is in force before the first key
    for (const ScriptStep& step : script) {
        perform(session.keyboard(), step);
        dispatch.drainAll();
    }
    tapManager.stop();
    dispatch.drainAll();
}

} // namespace velmora::simtool
