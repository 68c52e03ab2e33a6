// A stopped velmora-sim --devices must not keep the keyboards: Ctrl+Z and its kin give them back
// before the process stops, a stop that cannot be caught (SIGSTOP, a debugger) gives them back
// through the watchdog, and in both nothing stays down at Velmora's keyboard. Running again,
// Velmora takes them again.
#include "SessionFixture.h"

#include <dirent.h>
#include <sys/ptrace.h>
#include <thread>

namespace velmora::kerneltest {
namespace {

using DeviceStopsVmTest = SessionFixture;

// Waits until the program has stopped (as its parent sees it).
bool waitUntilStopped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

// Strokes of the marker until one reaches the keyboard's other readers.
bool waitUntilGivenBack(FakeKeyboard& keyboard, EventNode& bystander) {
    const Deadline deadline = patiently();
    while (!deadline.passed()) {
        if (reachesOthers(keyboard, bystander)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<pid_t> threadsOf(pid_t pid) {
    std::vector<pid_t> threads;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* tasks = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.') {
                threads.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
            }
        }
        ::closedir(tasks);
    }
    return threads;
}

// A debugger's stop: every thread seized and interrupted, as at a breakpoint.
class Tracer {
public:
    explicit Tracer(pid_t pid)
        : m_threads(threadsOf(pid)) {}
    bool stopAll() {
        for (const pid_t thread : m_threads) {
            int status = 0;
            if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0 ||
                ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0 ||
                ::waitpid(thread, &status, __WALL) != thread) {
                return false;
            }
        }
        return !m_threads.empty();
    }
    void detachAll() {
        for (const pid_t thread : m_threads) {
            ::ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
        }
    }

private:
    std::vector<pid_t> m_threads;
};

// Ctrl+Z in the shell, and the terminal's stops for a program in the background.
TEST_F(DeviceStopsVmTest, AJobControlStopGivesTheKeyboardsBackFirstAndContinuingTakesThemAgain) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(::strsignal(stop));
        ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
        ASSERT_TRUE(laptop->press(KEY_A));
        ASSERT_EQ(keysOnly(output->read(2, patiently())), (Events{{EV_KEY, KEY_B, 1}}));

        ASSERT_TRUE(velmora->signal(stop));
        ASSERT_TRUE(waitUntilStopped(velmora->pid()));
        // Before it stopped: B came up, and the keyboard reaches everyone.
        EXPECT_EQ(keysOnly(output->pending()), (Events{{EV_KEY, KEY_B, 0}}));
        EXPECT_TRUE(reachesOthers(*laptop, *bystander));
        ASSERT_TRUE(laptop->release(KEY_A));
        EXPECT_EQ(keysOnly(bystander->pending()), (Events{{EV_KEY, KEY_A, 0}}));

        ASSERT_TRUE(velmora->signal(SIGCONT));
    }
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    expectStrokeAs(*laptop, KEY_A, KEY_B);
    stopVelmora();
}

// While Velmora could not run (as over a suspend), a keyboard went and another took its node.
TEST_F(DeviceStopsVmTest, AKeyboardThatTookTheNodeOfOneGoneMeanwhileIsGrabbed) {
    auto first = keyboard(" first");
    ASSERT_TRUE(first);
    auto firstBystander = reader(first->node());
    ASSERT_TRUE(firstBystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*first, *firstBystander, *output));
    const std::string node = first->node();

    ASSERT_TRUE(velmora->signal(SIGSTOP));
    ASSERT_TRUE(waitUntilStopped(velmora->pid()));
    firstBystander.reset();
    first.reset();
    auto second = keyboard(" second");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->node(), node) << "the kernel gave the newcomer another node";
    auto bystander = reader(second->node());
    ASSERT_TRUE(bystander);
    ASSERT_TRUE(velmora->signal(SIGCONT));

    ASSERT_TRUE(waitForGrab(*second, *bystander, *output));
    expectStrokeAs(*second, KEY_A, KEY_B);
    stopVelmora();
}

// More than the kernel's queue of Velmora's reader holds comes while it cannot read (a moment's
// stop): the kernel drops events, and Velmora reads the keys' state again, so that what went up
// meanwhile comes up at its keyboard too.
TEST_F(DeviceStopsVmTest, AfterTheKernelDroppedEventsNothingStaysDown) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->press(KEY_A));
    ASSERT_TRUE(laptop->press(KEY_LEFTSHIFT));
    ASSERT_EQ(keysOnly(output->read(4, patiently())),
              (Events{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_LEFTSHIFT, 1}}));

    ASSERT_TRUE(velmora->signal(SIGSTOP));
    ASSERT_TRUE(waitUntilStopped(velmora->pid()));
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(laptop->stroke(KEY_X));
    }
    ASSERT_TRUE(laptop->release(KEY_A));
    ASSERT_TRUE(laptop->release(KEY_LEFTSHIFT));
    ASSERT_TRUE(velmora->signal(SIGCONT));

    // Markers until one comes out of Velmora's keyboard, with all Velmora made of the flood.
    bool through = false;
    for (const Deadline deadline = patiently(); !through && !deadline.passed();) {
        if (reachesOthers(*laptop, *bystander)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            through = !readUntilMarker(*output).empty();
        }
    }
    ASSERT_TRUE(through);
    for (unsigned code = 1; code < KEY_CNT; ++code) {
        EXPECT_FALSE(output->isKeyDown(code)) << "key " << code << " stays down";
    }
    stopVelmora();
}

enum class Stop { signal, debugger };

class UncaughtStopTest : public SessionFixture, public ::testing::WithParamInterface<Stop> {};

TEST_P(UncaughtStopTest, TheWatchdogGivesTheKeyboardsBackAndVelmoraTakesThemAgainAfter) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->press(KEY_A));
    ASSERT_EQ(keysOnly(output->read(2, patiently())), (Events{{EV_KEY, KEY_B, 1}}));

    Tracer tracer(velmora->pid());
    if (GetParam() == Stop::signal) {
        ASSERT_TRUE(velmora->signal(SIGSTOP));
        ASSERT_TRUE(waitUntilStopped(velmora->pid()));
    } else {
        ASSERT_TRUE(tracer.stopAll());
    }
    EXPECT_TRUE(waitUntilGivenBack(*laptop, *bystander)) << "the stopped process keeps the grab";
    EXPECT_EQ(keysOnly(output->read(2, patiently())), (Events{{EV_KEY, KEY_B, 0}}))
        << "B stays down while Velmora is stopped";
    ASSERT_TRUE(laptop->release(KEY_A));
    EXPECT_EQ(keysOnly(bystander->pending()), (Events{{EV_KEY, KEY_A, 0}}));

    if (GetParam() == Stop::signal) {
        ASSERT_TRUE(velmora->signal(SIGCONT));
    } else {
        tracer.detachAll();
    }
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->stroke(KEY_A));
    ASSERT_TRUE(laptop->stroke(marker));
    EXPECT_EQ(
        keysOnly(readUntilMarker(*output)),
        (Events{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_B, 0}, {EV_KEY, marker, 1}, {EV_KEY, marker, 0}}))
        << "what was typed during the stop must not come out now";
    stopVelmora();
}

INSTANTIATE_TEST_SUITE_P(Stops, UncaughtStopTest, ::testing::Values(Stop::signal, Stop::debugger),
                         [](const auto& info) {
                             return info.param == Stop::signal ? "SIGSTOP" : "Debugger";
                         });

} // namespace
} // namespace velmora::kerneltest
