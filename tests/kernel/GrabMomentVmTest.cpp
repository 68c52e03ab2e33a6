// Strokes typed while Velmora takes a keyboard: each reaches the applications exactly once, its
// press and its release on the same side of the grab (from the keyboard itself, or mapped
// through Velmora's keyboard), so none is lost and none stays down.
#include "SessionFixture.h"

#include <atomic>
#include <thread>

namespace velmora::kerneltest {
namespace {

using GrabMomentVmTest = SessionFixture;

// The strokes of `code` in what one side got: complete ones only, or -1 when a press or a
// release stands alone.
int strokesOf(const Events& events, unsigned code) {
    int strokes = 0;
    bool down = false;
    for (const InputEvent& event : events) {
        if (event.type != EV_KEY || event.code != code) {
            continue;
        }
        if (event.value == 1 && !down) {
            down = true;
        } else if (event.value == 0 && down) {
            down = false;
            ++strokes;
        } else {
            return -1;
        }
    }
    return down ? -1 : strokes;
}

bool isMarker(const InputEvent& event) {
    return event.type == EV_KEY && event.code == marker;
}

// What each side got of strokes of A typed on a keyboard, read as they come (a reader's queue
// holds only so much).
struct Sides {
    Events direct; // from the keyboard itself
    Events mapped; // through Velmora's keyboard

    void take(EventNode& bystander, EventNode& velmora) {
        const Events seen = bystander.pending();
        direct.insert(direct.end(), seen.begin(), seen.end());
        const Events out = velmora.pending();
        mapped.insert(mapped.end(), out.begin(), out.end());
    }
    // Markers until one comes out of Velmora's keyboard: all typed before it has come out too.
    bool settle(FakeKeyboard& keyboard, EventNode& bystander, EventNode& velmora) {
        const Deadline deadline = patiently();
        while (!deadline.passed()) {
            keyboard.stroke(marker);
            const Events seen = bystander.pending();
            direct.insert(direct.end(), seen.begin(), seen.end());
            if (std::none_of(seen.begin(), seen.end(), isMarker)) {
                const Events out = readUntilMarker(velmora);
                mapped.insert(mapped.end(), out.begin(), out.end());
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void expectEveryStrokeOnceOnOneSide(int typed) const {
        const int passed = strokesOf(direct, KEY_A);
        const int translated = strokesOf(mapped, KEY_B);
        EXPECT_GE(passed, 0) << "a stroke was split: its other half went through Velmora";
        EXPECT_GE(translated, 0) << "a stroke was split: its other half went around Velmora";
        EXPECT_EQ(passed + translated, typed) << passed << " passed, " << translated << " mapped";
        EXPECT_EQ(strokesOf(mapped, KEY_A), 0);
    }
};

// Faster than any typist or key repeat, slow enough that the kernel's queue of Velmora's reader
// never overflows in the moment its grab takes.
constexpr int typed = 150;

void typeStrokes(FakeKeyboard& keyboard, EventNode& bystander, EventNode& velmora, Sides& sides,
                 std::atomic<int>& done) {
    for (int i = 0; i < typed; ++i) {
        keyboard.stroke(KEY_A);
        sides.take(bystander, velmora);
        done = i + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Stopped (Ctrl+Z) before the typing, continued in the middle of it: Velmora takes the keyboard
// again while strokes come.
TEST_F(GrabMomentVmTest, StrokesTypedWhileTheGrabIsTakenAgainReachApplicationsExactlyOnce) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(velmora->signal(SIGTSTP));
    int status = 0;
    ASSERT_EQ(::waitpid(velmora->pid(), &status, WUNTRACED), velmora->pid());

    Sides sides;
    std::atomic<int> done = 0;
    std::thread typist([&] { typeStrokes(*laptop, *bystander, *output, sides, done); });
    while (done < typed / 3) {
        std::this_thread::yield();
    }
    velmora->signal(SIGCONT);
    typist.join();
    ASSERT_TRUE(sides.settle(*laptop, *bystander, *output)) << "the keyboard was never grabbed";
    sides.expectEveryStrokeOnceOnOneSide(typed);
    stopVelmora();
}

// Typing begins the moment the keyboard exists, and goes on while Velmora opens and grabs it.
TEST_F(GrabMomentVmTest, StrokesTypedAsAKeyboardIsPluggedInReachApplicationsExactlyOnce) {
    startVelmora({"a -> b"});
    auto later = keyboard(" later");
    ASSERT_TRUE(later);
    auto bystander = reader(later->node());
    ASSERT_TRUE(bystander);
    Sides sides;
    std::atomic<int> done = 0;
    typeStrokes(*later, *bystander, *output, sides, done);
    ASSERT_TRUE(sides.settle(*later, *bystander, *output)) << "the keyboard was never grabbed";
    sides.expectEveryStrokeOnceOnOneSide(typed);
    stopVelmora();
}

} // namespace
} // namespace velmora::kerneltest
