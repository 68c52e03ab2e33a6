#pragma once

#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "RecordingConsole.h"
#include "engine/Engine.h"
#include "model/MappingLookup.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/Session.h"

#include <vector>

namespace velmora::bench {

// N mappings of keys other than Z, and, when `mapZ`, one of Z at the very end: the worst case
// of a scan.
std::vector<model::KeyMapping> mappingsOfLength(std::size_t count, bool mapZ);

// The matching rule as a plain scan of the list, the way the engine looked keys up before the
// store's index.
class ListLookup : public model::MappingLookup {
public:
    explicit ListLookup(std::vector<model::KeyMapping> mappings)
        : m_mappings(std::move(mappings)) {}
    std::optional<model::KeyMapping> mappingForKey(model::KeyCode key) const override;
    std::optional<model::KeyMapping> mappingForSystemKey(model::SystemKeyID key) const override;
    std::optional<model::KeyMapping> f18IntermediateMapping() const override {
        return std::nullopt;
    }
    bool isCapsLockHIDRemapped() const override { return false; }

private:
    std::vector<model::KeyMapping> m_mappings;
};

platform::KeyEventRecord keyDownOf(model::KeyCode key);

// The engine on a simulated session holding mappingsOfLength(count, mapZ), with a hidutil that
// answers at once.
struct EngineFixture {
    EngineFixture(std::size_t count, bool mapZ);

    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    test::RecordingConsole console;
    test::FakeProcessRunner runner;
    sim::Session session{{.recordsDeliveries = false}};
    test::FakeClock clock;
    core::Engine engine;
};

} // namespace velmora::bench
