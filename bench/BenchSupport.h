#pragma once

#include "interception/MappingLookup.h"
#include "platform/Console.h"
#include "platform/EventServices.h"
#include "platform/ManualDispatch.h"
#include "platform/MemoryPreferences.h"
#include "platform/ProcessRunner.h"
#include "store/MappingStore.h"

#include <vector>

namespace velmora::bench {

// N mappings of keys other than Z, and, when `mapZ`, one of Z at the very end: the worst case
// of a scan.
std::vector<model::KeyMapping> mappingsOfLength(std::size_t count, bool mapZ);

// The matching rule as a plain scan of the list, the way the engine looked keys up before the
// store's index.
class ListLookup : public core::MappingLookup {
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

// Event services that create events and drop what is posted, so a decision is measured alone.
class NullEventServices : public platform::EventServices {
public:
    std::optional<platform::TapPort> createTap(platform::TapOption, std::uint64_t,
                                               platform::TapCallback, void*) override {
        return std::nullopt;
    }
    std::optional<platform::RunLoopSource> createRunLoopSource(const platform::TapPort&) override {
        return std::nullopt;
    }
    void addToMainRunLoop(const platform::RunLoopSource&) override {}
    void removeFromMainRunLoop(const platform::RunLoopSource&) override {}
    void enableTap(const platform::TapPort&, bool) override {}
    std::optional<platform::KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                                bool keyDown) override;
    void post(const platform::KeyEventRecord& event) override;
    std::uint64_t posted() const { return m_posted; }

protected:
    void releaseTap(std::uint64_t) override {}
    void releaseSource(std::uint64_t) override {}

private:
    std::uint64_t m_posted = 0;
};

class NullConsole : public platform::Console {
public:
    void line(std::string_view) override {}
};

// hidutil that always succeeds at once.
class NullProcessRunner : public platform::ProcessRunner {
public:
    platform::ProcessOutput run(const std::string&, const std::vector<std::string>&) override {
        return {true, {}, {}};
    }
};

platform::KeyEventRecord keyDownOf(model::KeyCode key);

// A store holding mappingsOfLength(count, mapZ), with a hidutil that answers at once.
struct StoreFixture {
    StoreFixture(std::size_t count, bool mapZ);

    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    NullConsole console;
    NullProcessRunner runner;
    core::HIDUtil hidUtil;
    core::MappingStore store;
};

} // namespace velmora::bench
