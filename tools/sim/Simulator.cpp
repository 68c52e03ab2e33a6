#include "Simulator.h"

#include "debugger/EventCapturer.h"
#include "engine/Engine.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/SystemClock.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/Session.h"

#include <chrono>
#include <memory>

namespace velmora::simtool {

void performStep(sim::Session& session, platform::ManualDispatch& dispatch,
                 const ScriptStep& step) {
    using Action = ScriptStep::Action;
    if (step.action == Action::wait) {
        dispatch.advance(std::chrono::milliseconds(step.code)); // what falls due runs, in order
        return;
    }
    if (step.action == Action::noise) {
        session.hardwareEvent(noiseEvent(step));
        return;
    }
    sim::Keyboard& keyboard = session.keyboard();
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

void seedPreferences(const SimulatorOptions& options, platform::Preferences& preferences) {
    if (options.mappingsDocument) {
        preferences.setData(core::MappingStore::userDefaultsKey, *options.mappingsDocument);
    }
    if (options.capsRemapped) {
        preferences.setBoolean(core::MappingStore::hidRemapKey, true);
    }
    if (options.capsDirect) {
        preferences.setBoolean(core::MappingStore::hidRemapTypeKey, true);
    }
}

void runSimulation(const SimulatorOptions& options, const std::vector<ScriptStep>& script,
                   platform::Console& console) {
    platform::MemoryPreferences preferences;
    seedPreferences(options, preferences);
    platform::ManualDispatch dispatch;
    platform::PosixProcessRunner runner;
    sim::Session session({.hidStateFile = options.hidStateFile, .clock = &dispatch.clock()});
    session.setApplicationObserver([&console](const sim::Delivery& delivery) {
        console.line(describeDelivery(delivery.event));
    });
    const platform::SystemClock clock;
    core::Engine engine(
        {preferences, dispatch, runner, console, session, options.hidutilPath, clock});
    dispatch.drainAll(); // a stale remapping from the seeded state is cleared before the start
    core::MappingStore& store = engine.store();
    core::EventTapManager& tapManager = engine.tapManager();

    tapManager.start();
    dispatch.drainAll(); // the Caps Lock state is in force before the first key

    // Made after interception has started, so its tap is the newest: it sees each hardware
    // event before the interception tap does, and never the replacements, which carry the marker.
    std::unique_ptr<core::EventCapturer> capturer;
    if (options.runsDebugger) {
        capturer = std::make_unique<core::EventCapturer>(
            session, store, tapManager, clock, console,
            [&console](const core::DebugEvent& event) { console.line(describeDebugEvent(event)); },
            [filters = options.debuggerFiltersNoise] { return filters; });
        capturer->start();
    }

    for (const ScriptStep& step : script) {
        performStep(session, dispatch, step);
        dispatch.drainAll();
    }
    capturer.reset();
    tapManager.stop();
    dispatch.drainAll();
}

} // namespace velmora::simtool
