// The time stamps the device session reads with each event: the kernel's, on the steady clock
// the rest of Velmora measures time on, not the moment the reader got to the event.
#include "KeyboardFixture.h"
#include "platform/linux/EvdevDevice.h"
#include "platform/posix/SteadyClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <linux/input.h>

namespace velmora::kerneltest {
namespace {

using EvdevStampTest = KeyboardFixture;
using namespace std::chrono_literals;

TEST_F(EvdevStampTest, EventsCarryTheKernelsStampOnTheSteadyClock) {
    const auto device = devices::EvdevDevice::open(keyboard().node());
    ASSERT_NE(device, nullptr);
    const platform::SteadyClock clock;
    const auto before = clock.now();
    ASSERT_TRUE(keyboard().stroke(KEY_A));
    const auto written = clock.now(); // every read comes later: a stamp before it is the kernel's

    std::vector<std::chrono::nanoseconds> stamps;
    const auto deadline = clock.now() + 10s; // a safety net only
    while (stamps.size() < 4 && clock.now() < deadline) {
        const auto next = device->next();
        if (next.status == devices::InputDevice::Read::event) {
            stamps.push_back(next.time);
        }
    }
    ASSERT_EQ(stamps.size(), 4u); // A down, report, A up, report
    for (const auto stamp : stamps) {
        // evdev stamps to the microsecond: the earliest may round below the reading before.
        EXPECT_GE(stamp, before - 1us);
        EXPECT_LE(stamp, written);
    }
}

} // namespace
} // namespace velmora::kerneltest
