// The simulated hardware keyboard and session: what the engine relies on from the platform.
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/Session.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

using platform::KeyEventRecord;
namespace eventType = platform::eventType;

class SimulatedKeyboardTest : public ::testing::Test {
protected:
    // Lists what got past the taps, in order of arrival; an event a tap swallowed is absent.
    std::vector<KeyEventRecord> events() const {
        std::vector<KeyEventRecord> list;
        for (const Delivery& delivery : session.delivered()) {
            list.push_back(delivery.event);
        }
        return list;
    }

    Session session;
    // A reference into `session`, which must therefore be declared before it.
    Keyboard& keyboard = session.keyboard();
};

TEST_F(SimulatedKeyboardTest, LeftAndRightModifiersShareOneFlagAndHaveASideBitEach) {
    keyboard.press(56);   // left shift
    keyboard.press(60);   // right shift
    keyboard.release(60); // the shared bit stays: left shift is still down
    keyboard.release(56);
    const auto list = events();
    ASSERT_EQ(list.size(), 4u);
    for (const auto& event : list) {
        EXPECT_EQ(event.type, eventType::flagsChanged);
    }
    // With nothing held the flags are 0x100. Left shift adds the shared 0x20000 and its own 0x2,
    // giving 0x20102; right shift adds only its own 0x4, giving 0x20106.
    EXPECT_EQ(list[0].flags, 0x20102u);
    EXPECT_EQ(list[1].flags, 0x20106u);
    EXPECT_EQ(list[2].flags, 0x20102u); // the right side's bit tells its release
    EXPECT_EQ(list[2].keyCode, 60);
    EXPECT_EQ(list[3].flags, 0x100u);
}

TEST_F(SimulatedKeyboardTest, CapsLockTogglesItsLockOncePerPress) {
    keyboard.press(57);
    keyboard.release(57);
    keyboard.press(0);
    keyboard.press(57);
    keyboard.release(57);
    const auto list = events();
    // Five calls make three events: the lock changes on the press of key 57, and its release sends
    // nothing. The first press adds 0x10000 to the flags, the second takes it away.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].flags, 0x10100u);
    EXPECT_EQ(list[1].type, eventType::keyDown);
    EXPECT_EQ(list[1].flags, 0x10100u); // keys carry the lock while it is on
    EXPECT_EQ(list[2].flags, 0x100u);
    EXPECT_FALSE(keyboard.isCapsLockLocked());
}

TEST_F(SimulatedKeyboardTest, MediaKeysAndAutorepeat) {
    keyboard.pressSystemKey(16);
    keyboard.releaseSystemKey(16);
    keyboard.press(0);
    keyboard.autorepeat(0);
    keyboard.autorepeat(56); // modifiers do not repeat
    const auto list = events();
    // Five calls, four events: the autorepeat of key 56 leaves no trace.
    ASSERT_EQ(list.size(), 4u);
    ASSERT_TRUE(list[0].system);
    EXPECT_EQ(list[0].system->subtype, 8);
    // The key type sits above the low 16 bits, and the byte below it tells the direction: 0x0A for
    // down, 0x0B for up.
    EXPECT_EQ(list[0].system->data1, 16 << 16 | 0x0A00);
    EXPECT_EQ(list[1].system->data1, 16 << 16 | 0x0B00);
    EXPECT_FALSE(list[2].isAutorepeat);
    EXPECT_TRUE(list[3].isAutorepeat);
}

// A tap's verdicts, as a test tap gives them: swallow every key-down of A.
platform::TapResult swallowA(const KeyEventRecord& event, void* seen) {
    // `seen` has to be the int handed to createTap(). It is counted before the verdict, so
    // swallowed events count too.
    ++*static_cast<int*>(seen);
    return event.keyCode == 0 && event.type == eventType::keyDown ? platform::TapResult::swallow
                                                                  : platform::TapResult::pass;
}

TEST_F(SimulatedKeyboardTest, TapsSeeEventsOnlyWhileEnabledInTheRunLoop) {
    int seen = 0;
    auto tap = session.createTap(platform::TapOption::defaultFilter, platform::keyboardEventMask,
                                 &swallowA, &seen);
    ASSERT_TRUE(tap);
    keyboard.press(0); // not enabled, no source: nothing reaches it
    auto source = session.createRunLoopSource(*tap);
    session.addToMainRunLoop(*source);
    keyboard.press(0); // in the run loop but disabled
    session.enableTap(*tap, true);
    keyboard.press(0);
    keyboard.press(1);
    EXPECT_EQ(seen, 2);
    // Four presses: the first two bypass the tap and arrive, the third is seen and swallowed, the
    // fourth is seen and passed. That makes two seen and three delivered, with key 1 last.
    ASSERT_EQ(session.delivered().size(), 3u); // the swallowed A never arrives
    EXPECT_EQ(session.delivered()[2].event.keyCode, 1);

    // Without trust no tap is made at all, not even one that only listens.
    session.setTrusted(false);
    EXPECT_FALSE(session.createTap(platform::TapOption::listenOnly, platform::keyboardEventMask,
                                   &swallowA, &seen));
}

TEST_F(SimulatedKeyboardTest, ListenOnlyTapsCannotSwallowAndNewerTapsSeeEventsFirst) {
    std::vector<std::string> order;
    struct Probe {
        std::vector<std::string>* order;
        std::string name;
    };
    // Captures nothing, so that it converts to the plain function pointer a tap takes; each tap's
    // own Probe comes in through `info`. It asks to swallow every time, which shows whose verdict
    // counts.
    const auto record = [](const KeyEventRecord&, void* info) {
        auto* probe = static_cast<Probe*>(info);
        probe->order->push_back(probe->name);
        return platform::TapResult::swallow;
    };
    Probe older{&order, "older"};
    Probe newer{&order, "newer"};
    auto first = session.createTap(platform::TapOption::defaultFilter, platform::keyboardEventMask,
                                   record, &older);
    auto second = session.createTap(platform::TapOption::listenOnly, platform::keyboardEventMask,
                                    record, &newer);
    for (auto* tap : {&*first, &*second}) {
        // The source is released at the end of each turn: the run loop no longer holds it.
        const auto source = session.createRunLoopSource(*tap);
        ASSERT_TRUE(source);
        session.addToMainRunLoop(*source);
        session.enableTap(*tap, true);
    }
    keyboard.press(0);
    EXPECT_TRUE(order.empty()); // without their sources no tap receives anything

    // The taps are still enabled from the loop above; only their sources are missing. These two
    // stay in scope until the press below, which is what keeps the taps receiving.
    auto firstSource = session.createRunLoopSource(*first);
    auto secondSource = session.createRunLoopSource(*second);
    session.addToMainRunLoop(*firstSource);
    session.addToMainRunLoop(*secondSource);
    keyboard.press(0);
    // The newer tap only listens, so its swallow verdict is ignored and the older one still sees
    // the event; the older one's verdict is what stops it.
    EXPECT_EQ(order, (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(session.delivered().size(), 1u); // only the first press: the older tap swallowed
}

TEST_F(SimulatedKeyboardTest, PostedEventsEnterAheadOfEveryTap) {
    int seen = 0;
    auto tap = session.createTap(platform::TapOption::listenOnly, platform::keyboardEventMask,
                                 &swallowA, &seen);
    auto source = session.createRunLoopSource(*tap);
    session.addToMainRunLoop(*source);
    session.enableTap(*tap, true);
    auto event = session.createKeyboardEvent(11, true);
    ASSERT_TRUE(event);
    // A created event starts with no flags, not even the 0x100 that the hardware keyboard's events
    // carry.
    EXPECT_EQ(event->flags, 0u);
    session.post(*event);
    // The event passes the tap first and is then delivered, marked as posted to tell it from a
    // hardware press.
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(session.delivered().size(), 1u);
    EXPECT_TRUE(session.delivered()[0].posted);
}

TEST(SimulatedSessionTimeTest, EventsCarryTheSessionsVirtualTime) {
    using namespace std::chrono_literals;
    platform::ManualDispatch dispatch;
    // The session takes its time from the dispatch's clock, which moves only by advance(). The
    // test therefore waits for nothing, and the timestamps can be compared exactly.
    Session session({.clock = &dispatch.clock()});
    session.keyboard().press(0);
    dispatch.advance(120ms);
    session.keyboard().release(0);
    session.keyboard().pressSystemKey(16);
    const auto created = session.createKeyboardEvent(11, true);
    ASSERT_TRUE(created);
    // An event is stamped when it is created, before any posting: 120 ms here, the same as the two
    // hardware events sent after the advance.
    EXPECT_EQ(created->timestamp, 120ms);
    ASSERT_EQ(session.delivered().size(), 3u);
    EXPECT_EQ(session.delivered()[0].event.timestamp, 0ms);
    EXPECT_EQ(session.delivered()[1].event.timestamp, 120ms);
    EXPECT_EQ(session.delivered()[2].event.timestamp, 120ms);
}

TEST(SystemKeyDecodeTest, Data1TellsTheKeyTypeItsDirectionAndARepeat) {
    using platform::decodeSystemKey;
    using platform::SystemKeyChange;
    struct Case {
        std::int16_t subtype;
        std::int64_t data1;
        std::optional<SystemKeyChange> change;
    };
    // Reading 0x100A00: 0x10 above the low 16 bits is type 16, 0x0A means pressed, and the lowest
    // bit, 0, means no repeat. In 0x000A01 that bit is set, so type 0 is repeating.
    const Case cases[] = {
        {8, 0x100A00, SystemKeyChange{16, true, false}},  // play pressed, as macOS sends it
        {8, 0x100B00, SystemKeyChange{16, false, false}}, // released
        {8, 0x000A01, SystemKeyChange{0, true, true}},    // volume up, repeating
        {8, 0x7F0A00, SystemKeyChange{127, true, false}}, // a type no key names: decoded still
        {7, 0x100A00, std::nullopt},                      // another subtype: no media key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data1);
        EXPECT_EQ(decodeSystemKey(c.subtype, c.data1), c.change);
    }
    // The record's `system` part is left empty, so there is no subtype or data1 to decode and the
    // answer is nullopt.
    EXPECT_EQ(decodeSystemKey(platform::KeyEventRecord{.type = 14}), std::nullopt)
        << "an event the platform could not convert";

    // What the simulated keyboard encodes, the decoder reads back.
    Session session;
    // A press, a repeat and a release cover each combination the keyboard sends. They are decoded
    // from the delivered records, so the overload that takes a whole event is tested as well.
    session.keyboard().pressSystemKey(16);
    session.keyboard().repeatSystemKey(16);
    session.keyboard().releaseSystemKey(16);
    std::vector<std::optional<SystemKeyChange>> read;
    for (const Delivery& delivery : session.delivered()) {
        read.push_back(decodeSystemKey(delivery.event));
    }
    EXPECT_EQ(read, (std::vector<std::optional<SystemKeyChange>>{
                        SystemKeyChange{16, true, false}, SystemKeyChange{16, true, true},
                        SystemKeyChange{16, false, false}}));
}

} // namespace
} // namespace velmora::sim
