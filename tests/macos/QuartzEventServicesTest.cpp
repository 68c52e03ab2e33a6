// The event services on Quartz, driven by the real tap manager: what the taps are created with,
// where their sources go, what a tap's callback gets and answers, and what is posted.
#include "platform/macos/QuartzEventServices.h"

#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "MacFixture.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "engine/Engine.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <optional>

namespace velmora::test {
namespace {

using fakemac::world;
using platform::KeyEventRecord;
using platform::SystemEventFields;
using platform::TapOption;
using platform::TapResult;

constexpr std::int64_t keyA = 0;
constexpr std::int64_t keyB = 11;
constexpr std::int64_t keyC = 8;
constexpr std::uint64_t commandFlag = 0x100000;

std::vector<CGEventRef> g_systemReads;

std::optional<SystemEventFields> readSystem(CGEventRef event) {
    g_systemReads.push_back(event);
    return SystemEventFields{8, 0x000A0A00};
}

// A tap callback that keeps every record and answers as told.
struct Recorder {
    std::vector<KeyEventRecord> records;
    TapResult answer = TapResult::pass;

    static TapResult callback(const KeyEventRecord& event, void* userInfo) {
        auto& self = *static_cast<Recorder*>(userInfo);
        self.records.push_back(event);
        return self.answer;
    }
};

struct MacEngine {
    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    FakeProcessRunner runner;
    RecordingConsole console;
    FakeClock clock;
    platform::mac::QuartzEventServices services{&readSystem};
    core::Engine engine{
        {preferences, dispatch, runner, console, services, "/usr/bin/hidutil", clock}};
};

class QuartzEventServicesTest : public MacFixture {
protected:
    void SetUp() override {
        MacFixture::SetUp();
        g_systemReads.clear();
        mac.emplace();
    }
    void releaseAdapters() override { mac.reset(); }

    const fakemac::Tap& onlyTap() const {
        EXPECT_EQ(world().taps.size(), 1u);
        return world().taps.front();
    }
    // The window server hands the tap one event; answers what the tap returned for it.
    CGEventRef press(CGEventType type, fakemac::Event event) {
        CGEventRef made = fakemac::makeEvent(event);
        CGEventRef answer = fakemac::callTap(onlyTap(), type, made);
        events.push_back(made);
        return answer;
    }
    void TearDown() override {
        for (CGEventRef event : events) {
            CFRelease(event);
        }
        MacFixture::TearDown();
    }

    std::optional<MacEngine> mac;
    std::vector<CGEventRef> events;
};

TEST_F(QuartzEventServicesTest, InterceptionTapIsAnActiveSessionTapAtTheHeadForTheFourTypes) {
    ASSERT_TRUE(mac->engine.tapManager().start());

    const fakemac::Tap& tap = onlyTap();
    EXPECT_EQ(tap.location, kCGSessionEventTap);
    EXPECT_EQ(tap.place, kCGHeadInsertEventTap);
    EXPECT_EQ(tap.options, kCGEventTapOptionDefault);
    EXPECT_EQ(tap.mask, (1ULL << 10) | (1ULL << 11) | (1ULL << 12) | (1ULL << 14));
    EXPECT_NE(tap.userInfo, nullptr);
}

TEST_F(QuartzEventServicesTest, SourceJoinsTheMainRunLoopInTheCommonModesBeforeTheTapIsEnabled) {
    ASSERT_TRUE(mac->engine.tapManager().start());

    EXPECT_EQ(world().sourceOrders, std::vector<CFIndex>{0});
    ASSERT_EQ(world().runLoopCalls.size(), 1u);
    const fakemac::RunLoopCall& added = world().runLoopCalls.front();
    EXPECT_EQ(added.kind, fakemac::RunLoopCall::Kind::add);
    EXPECT_TRUE(added.onMainRunLoop);
    EXPECT_EQ(added.mode, "kCFRunLoopCommonModes");
    // Disabled as created (no run loop answers it yet), enabled once its source is in place.
    EXPECT_EQ(onlyTap().enableCalls, (std::vector<bool>{false, true}));
}

// The fake reports a tap's source released before its port was invalidated as a misuse, which
// the fixture fails on; each way of ending is checked here.
TEST_F(QuartzEventServicesTest, TapEndsInApplesOrderHoweverItEnds) {
    ASSERT_TRUE(mac->engine.tapManager().start());
    mac->engine.tapManager().stop();
    EXPECT_TRUE(world().taps.at(0).invalidated);

    ASSERT_TRUE(mac->engine.tapManager().start());
    mac.reset(); // the services end with the tap still installed
    EXPECT_TRUE(world().taps.at(1).invalidated);
}

TEST_F(QuartzEventServicesTest, StopDisablesRemovesAndEndsTheTap) {
    ASSERT_TRUE(mac->engine.tapManager().start());
    mac->engine.tapManager().stop();

    const fakemac::Tap& tap = onlyTap();
    EXPECT_EQ(tap.enableCalls.back(), false);
    ASSERT_EQ(world().runLoopCalls.size(), 2u);
    const fakemac::RunLoopCall& removed = world().runLoopCalls.back();
    EXPECT_EQ(removed.kind, fakemac::RunLoopCall::Kind::remove);
    EXPECT_EQ(removed.source, world().runLoopCalls.front().source);
    EXPECT_TRUE(removed.onMainRunLoop);
    EXPECT_EQ(removed.mode, "kCFRunLoopCommonModes");
    EXPECT_TRUE(tap.invalidated);
}

TEST_F(QuartzEventServicesTest, UntrustedProcessGetsNoTapAndNoSource) {
    world().tapsPermitted = false;

    EXPECT_FALSE(mac->engine.tapManager().start());
    EXPECT_EQ(mac->engine.tapManager().lastError(),
              "Failed to create event tap. Please grant Accessibility permission.");
    EXPECT_TRUE(world().sourceOrders.empty());
}

TEST_F(QuartzEventServicesTest, TapWithoutSourceIsEndedWithoutJoiningTheRunLoop) {
    world().sourceCreationFails = true;

    EXPECT_FALSE(mac->engine.tapManager().start());
    EXPECT_EQ(mac->engine.tapManager().lastError(), "Failed to create run loop source");
    EXPECT_TRUE(world().runLoopCalls.empty());
    EXPECT_TRUE(onlyTap().invalidated);
    EXPECT_THAT(onlyTap().enableCalls, ::testing::Not(::testing::Contains(true)));
}

TEST_F(QuartzEventServicesTest, TapDisabledByTheSystemIsEnabledAgain) {
    ASSERT_TRUE(mac->engine.tapManager().start());
    for (const CGEventType notice :
         {kCGEventTapDisabledByTimeout, kCGEventTapDisabledByUserInput}) {
        SCOPED_TRACE(notice);
        const std::size_t before = onlyTap().enableCalls.size();

        fakemac::callTap(onlyTap(), notice, nullptr);

        EXPECT_EQ(onlyTap().enableCalls.size(), before + 1);
        EXPECT_EQ(onlyTap().enableCalls.back(), true);
    }
    EXPECT_EQ(mac->console.count("Event tap was disabled, re-enabling..."), 2u);
}

TEST_F(QuartzEventServicesTest, MappedKeyIsSwallowedAndItsTargetPostedMarkedAtTheHidLocation) {
    mac->engine.store().setMappings(mappings({"a -> cmd+b"}));
    ASSERT_TRUE(mac->engine.tapManager().start());

    EXPECT_EQ(press(kCGEventKeyDown, {.fields = {{9, keyA}}, .flags = 0x100}), nullptr);

    ASSERT_EQ(world().posted.size(), 1u);
    const fakemac::Posted& posted = world().posted.front();
    EXPECT_EQ(posted.location, kCGHIDEventTap);
    EXPECT_EQ(posted.event.fields.at(9), keyB);
    EXPECT_TRUE(posted.event.keyDown);
    EXPECT_EQ(posted.event.flags, commandFlag); // replaced, not added to
    EXPECT_TRUE(posted.event.flagsSet);
    EXPECT_EQ(posted.event.fields.at(42), platform::syntheticEventMarker);
    for (const fakemac::Event& created : world().createdEvents) {
        EXPECT_FALSE(created.createdWithSource);
    }
}

TEST_F(QuartzEventServicesTest, PostedEventComingBackPassesByItsMarker) {
    mac->engine.store().setMappings(mappings({"b -> c"}));
    ASSERT_TRUE(mac->engine.tapManager().start());

    CGEventRef marked = fakemac::makeEvent(
        {.fields = {{9, keyB}, {42, platform::syntheticEventMarker}}, .keyDown = true});
    events.push_back(marked);

    EXPECT_EQ(fakemac::callTap(onlyTap(), kCGEventKeyDown, marked), marked);
    EXPECT_TRUE(world().posted.empty());
}

TEST_F(QuartzEventServicesTest, KeyWithoutMappingPassesUntouched) {
    mac->engine.store().setMappings(mappings({"a -> b"}));
    ASSERT_TRUE(mac->engine.tapManager().start());

    const CGEventRef passed = press(kCGEventKeyDown, {.fields = {{9, keyC}}});

    EXPECT_EQ(passed, events.back());
    EXPECT_TRUE(world().posted.empty());
}

// A plain key target keeps the flags the platform created the event with.
TEST_F(QuartzEventServicesTest, PlainTargetKeepsTheFlagsOfTheCreatedEvent) {
    world().newEventFlags = 0x20000 | 0x100;
    mac->engine.store().setMappings(mappings({"a -> b"}));
    ASSERT_TRUE(mac->engine.tapManager().start());

    press(kCGEventKeyUp, {.fields = {{9, keyA}}});

    ASSERT_EQ(world().posted.size(), 1u);
    EXPECT_EQ(world().posted.front().event.flags, 0x20000u | 0x100u);
    EXPECT_FALSE(world().posted.front().event.flagsSet) << "the flags were touched";
    EXPECT_FALSE(world().posted.front().event.keyDown);
    EXPECT_EQ(world().posted.front().event.fields.at(42), platform::syntheticEventMarker);
}

// What is posted is the event created for the record, not one made again at posting (whose
// flags could differ by then), and nothing is left behind.
TEST_F(QuartzEventServicesTest, PostedEventIsTheOneCreatedChangedOnlyWhereTheRecordWas) {
    world().newEventFlags = 0x100;
    const auto down = mac->services.createKeyboardEvent(36, true);
    auto up = mac->services.createKeyboardEvent(36, false);
    ASSERT_TRUE(down && up);
    world().newEventFlags = 0x40000; // the user pressed Control meanwhile
    up->flags = 0x100000;

    mac->services.post(*down);
    mac->services.post(*up);

    EXPECT_EQ(world().createdEvents.size(), 2u);
    ASSERT_EQ(world().posted.size(), 2u);
    EXPECT_TRUE(world().posted[0].event.keyDown);
    EXPECT_EQ(world().posted[0].event.flags, 0x100u);
    EXPECT_FALSE(world().posted[0].event.flagsSet);
    EXPECT_FALSE(world().posted[1].event.keyDown);
    EXPECT_EQ(world().posted[1].event.flags, 0x100000u);
    EXPECT_TRUE(world().posted[1].event.flagsSet);
}

TEST_F(QuartzEventServicesTest, EventThatCannotBeCreatedIsReportedAndNothingPosted) {
    world().eventCreationFails = true;
    mac->engine.store().setMappings(mappings({"a -> b"}));
    ASSERT_TRUE(mac->engine.tapManager().start());

    EXPECT_EQ(press(kCGEventKeyDown, {.fields = {{9, keyA}}}), nullptr);

    EXPECT_TRUE(world().posted.empty());
    EXPECT_TRUE(mac->console.contains("Failed to create keyboard event for keycode 11"));
}

class TapCallbackTest : public QuartzEventServicesTest {
protected:
    void install(TapOption option) {
        tap = mac->services.createTap(option, platform::keyboardEventMask, &Recorder::callback,
                                      &recorder);
        ASSERT_TRUE(tap.has_value());
    }
    void releaseAdapters() override {
        tap.reset();
        QuartzEventServicesTest::releaseAdapters();
    }

    Recorder recorder;
    std::optional<platform::TapPort> tap;
};

TEST_F(TapCallbackTest, RecordCarriesTheFieldsTheFlagsAndTheTimeOfTheEvent) {
    install(TapOption::defaultFilter);

    press(kCGEventFlagsChanged,
          {.fields = {{9, 57}, {8, 1}, {42, 5}}, .flags = 0x10100, .timestamp = 1'234'567'890'123});

    ASSERT_EQ(recorder.records.size(), 1u);
    const KeyEventRecord& record = recorder.records.front();
    EXPECT_EQ(record.type, 12u);
    EXPECT_EQ(record.keyCode, 57);
    EXPECT_EQ(record.flags, 0x10100u);
    EXPECT_EQ(record.userData, 5);
    EXPECT_TRUE(record.isAutorepeat);
    EXPECT_EQ(record.timestamp, std::chrono::nanoseconds(1'234'567'890'123));
}

TEST_F(TapCallbackTest, SubtypeAndData1AreReadForSystemDefinedEventsOnly) {
    install(TapOption::defaultFilter);
    struct Case {
        std::uint32_t type;
        bool readsSystemFields;
    };
    for (const Case& c : {Case{10, false}, Case{11, false}, Case{12, false}, Case{14, true}}) {
        SCOPED_TRACE(c.type);
        g_systemReads.clear();
        recorder.records.clear();

        press(static_cast<CGEventType>(c.type), {.fields = {{9, 0}}});

        EXPECT_EQ(g_systemReads.size(), c.readsSystemFields ? 1u : 0u);
        ASSERT_EQ(recorder.records.size(), 1u);
        EXPECT_EQ(recorder.records.front().system.has_value(), c.readsSystemFields);
    }
    EXPECT_EQ(recorder.records.front().system, (SystemEventFields{8, 0x000A0A00}));
}

TEST_F(TapCallbackTest, AnswerDecidesForAnActiveTapOnly) {
    struct Case {
        TapOption option;
        TapResult answer;
        bool passes;
    };
    const Case cases[] = {{TapOption::defaultFilter, TapResult::pass, true},
                          {TapOption::defaultFilter, TapResult::swallow, false},
                          {TapOption::listenOnly, TapResult::swallow, true},
                          {TapOption::listenOnly, TapResult::pass, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option) * 2 + static_cast<int>(c.answer));
        tap.reset();
        world().taps.clear();
        install(c.option);
        recorder.answer = c.answer;

        const CGEventRef answer = press(kCGEventKeyDown, {.fields = {{9, keyA}}});

        EXPECT_EQ(answer, c.passes ? events.back() : nullptr);
        EXPECT_EQ(onlyTap().options, c.option == TapOption::listenOnly ? kCGEventTapOptionListenOnly
                                                                       : kCGEventTapOptionDefault);
    }
}

TEST_F(TapCallbackTest, DisabledNoticeCarriesOnlyItsType) {
    install(TapOption::defaultFilter);

    fakemac::callTap(onlyTap(), kCGEventTapDisabledByTimeout, nullptr);

    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records.front(), KeyEventRecord{.type = 0xFFFFFFFE});
}

TEST_F(QuartzEventServicesTest, CreatedKeyboardEventHasNoSourceAndTheGivenKey) {
    world().newEventFlags = 0x40000;

    const auto created = mac->services.createKeyboardEvent(36, false);

    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->type, 11u);
    EXPECT_EQ(created->keyCode, 36);
    EXPECT_EQ(created->flags, 0x40000u);
    ASSERT_EQ(world().createdEvents.size(), 1u);
    EXPECT_FALSE(world().createdEvents.front().createdWithSource);
    EXPECT_FALSE(world().createdEvents.front().keyDown);
}

} // namespace
} // namespace velmora::test
