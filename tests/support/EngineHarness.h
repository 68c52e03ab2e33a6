#pragma once

#include "FakeClock.h"
#include "RecordingConsole.h"
#include "TempDir.h"
#include "engine/Engine.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/Session.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// The path of the built hidutil stand-in.
std::string hidutilStandIn();

// Runs processes for real and counts how many it started.
class CountingProcessRunner : public platform::ProcessRunner {
public:
    platform::ProcessOutput run(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds timeLimit) override {
        ++m_runs;
        return m_runner.run(program, arguments, timeLimit);
    }
    int runs() const { return m_runs; }
    void resetCount() { m_runs = 0; }

private:
    platform::PosixProcessRunner m_runner;
    std::atomic<int> m_runs = 0;
};

struct HarnessOptions {
    std::vector<model::KeyMapping> mappings;   // stored before the store starts
    std::optional<std::string> storedDocument; // raw "Velmora.Mappings" bytes instead
    bool capsRemapped = false;                 // stored "Velmora.CapsLockHIDRemapped"
    bool capsDirect = false;                   // stored "Velmora.CapsLockHIDRemapType"
    bool trusted = true;
    std::optional<std::string> hidutilPath; // default: the stand-in
};

// The whole engine on a simulated session, as the program composes it: in-memory preferences,
// a manual dispatcher, the real hidutil stand-in on a private state file.
class EngineHarness {
public:
    explicit EngineHarness(HarnessOptions options = {});
    ~EngineHarness();

    // Runs all queued main and background work.
    void settle() { dispatch.drainAll(); }
    // The events that reached the applications, as "keyDown b 0x0" lines (see velmora-sim).
    std::vector<std::string> appLines() const;
    // What the stand-in stores now.
    sim::UserKeyMapping storedHidMapping() const;

    TempDir dir;
    ScopedEnv stateEnv;
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    RecordingConsole console;
    CountingProcessRunner runner;
    sim::Session session{{.clock = &dispatch.clock()}}; // both on the one virtual time
    FakeClock clock;
    std::unique_ptr<core::Engine> engine;
    core::MappingStore* store = nullptr;         // the engine's
    core::EventTapManager* tapManager = nullptr; // the engine's
};

} // namespace velmora::test
