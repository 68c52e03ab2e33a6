// The interception callback sits in the path of every key event of the session: deciding that
// an event passes must not touch the heap. This binary counts every allocation.
#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace velmora::core {
namespace {

TEST(PassPathAllocationTest, PassingEventsAllocateNothing) {
    test::EngineHarness harness(
        {.mappings = test::mappings({"a -> b", "sys.mute -> block", "leftShift -> f13 off"})});
    harness.settle();
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();

    platform::KeyEventRecord key;
    key.type = platform::eventType::keyDown;
    key.keyCode = 8; // c: not mapped
    platform::KeyEventRecord modifier;
    modifier.type = platform::eventType::flagsChanged;
    modifier.keyCode = 56; // left shift: its mapping is disabled
    modifier.flags = 0x20100;
    platform::KeyEventRecord media;
    media.type = platform::eventType::systemDefined;
    media.system = platform::SystemEventFields{8, 0x000A00}; // volume up: not mapped
    platform::KeyEventRecord posted = key;
    posted.keyCode = 0;
    posted.userData = platform::syntheticEventMarker;

    void* tap = harness.tapManager;
    const long before = allocations.load();
    for (int i = 0; i < 100; ++i) {
        for (const auto& event : {key, modifier, media, posted}) {
            EXPECT_EQ(EventTapManager::eventTapCallback(event, tap), platform::TapResult::pass);
        }
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace velmora::core
