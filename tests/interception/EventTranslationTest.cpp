#include "EngineHarness.h"
#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

using Lines = std::vector<std::string>;

// The translation end to end: the real store and tap manager on a simulated session.
class EventTranslationTest : public ::testing::Test {
protected:
    void startWith(std::initializer_list<std::string_view> notations) {
        harness.store->setMappings(test::mappings(notations));
        harness.settle();
        ASSERT_TRUE(harness.tapManager->start());
        harness.settle();
        harness.session.clearDelivered();
    }

    std::uint64_t interceptionTap() const {
        return *harness.session.newestTap(platform::TapOption::defaultFilter);
    }

    test::EngineHarness harness;
    sim::Keyboard& keyboard = harness.session.keyboard();
};

TEST_F(EventTranslationTest, DisabledNoticeIsPrintedAndTheTapEnabledAgain) {
    startWith({"a -> b"});
    for (const std::uint32_t notice :
         {platform::eventType::tapDisabledByTimeout, platform::eventType::tapDisabledByUserInput}) {
        harness.session.disableTap(interceptionTap(), notice);
        EXPECT_TRUE(harness.session.taps().front().isEnabled);
    }
    EXPECT_EQ(harness.console.count("Event tap was disabled, re-enabling..."), 2u);
    keyboard.press(0);
    EXPECT_EQ(harness.appLines(), Lines{"keyDown b 0x0"});
}

TEST_F(EventTranslationTest, FailedReplacementStillSwallowsTheKey) {
    startWith({"a -> escape"});
    harness.session.setEventCreationFails(true);
    keyboard.press(0);
    keyboard.release(0);
    EXPECT_TRUE(harness.session.delivered().empty());
    EXPECT_EQ(harness.console.count("Failed to create keyboard event for keycode 53"), 2u);
}

TEST_F(EventTranslationTest, CapsLockPassesWhileTheHidLayerCarriesItsMapping) {
    startWith({"capsLock -> cmd+k"});
    // The store records the remapping, but the HID layer has been emptied behind its back: the
    // tap leaves the Caps Lock event alone rather than acting on it twice.
    harness.engine->hidUtil().clearCapsLockRemap();
    ASSERT_TRUE(harness.store->isCapsLockHIDRemapped());
    keyboard.press(57);
    EXPECT_EQ(harness.appLines(), Lines{"flagsChanged capsLock 0x10100"});
}

// The shared bit of a pair stays set while the other key is held: the side's own bit tells the
// release, so the target comes up.
TEST_F(EventTranslationTest, AMappedModifierReleasedWhileItsTwinIsHeldReleasesItsTarget) {
    struct Case {
        const char* mapping;
        model::KeyCode source;
        model::KeyCode twin;
        Lines targetLines;
    };
    using model::KeyCode;
    const Case cases[] = {
        {"rightCommand -> f13",
         KeyCode::rightCommand,
         KeyCode::leftCommand,
         {"keyDown f13 0x0", "keyUp f13 0x0"}},
        {"rightShift -> leftOption",
         KeyCode::rightShift,
         KeyCode::leftShift,
         {"keyDown leftOption 0x0", "keyUp leftOption 0x0"}},
        {"leftControl -> escape",
         KeyCode::leftControl,
         KeyCode::rightControl,
         {"keyDown escape 0x0", "keyUp escape 0x0"}},
        {"rightOption -> shift+cmd+k",
         KeyCode::rightOption,
         KeyCode::leftOption,
         {"keyDown k 0x120000", "keyUp k 0x120000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping);
        harness.tapManager->stop();
        startWith({c.mapping});
        keyboard.press(model::rawValue(c.twin));
        harness.session.clearDelivered();
        keyboard.press(model::rawValue(c.source));
        keyboard.release(model::rawValue(c.source));
        EXPECT_EQ(harness.appLines(), c.targetLines);
        keyboard.release(model::rawValue(c.twin));
    }
}

// Events without side bits (another program's) are read from the shared bit, as before.
TEST_F(EventTranslationTest, WithoutSideBitsTheSharedBitDecides) {
    startWith({"rightCommand -> f13"});
    platform::KeyEventRecord event;
    event.type = platform::eventType::flagsChanged;
    event.keyCode = model::rawValue(model::KeyCode::rightCommand);
    for (const std::uint64_t flags : {model::flag::command, std::uint64_t{0}}) {
        event.flags = flags;
        harness.session.hardwareEvent(event);
    }
    EXPECT_EQ(harness.appLines(), (Lines{"keyDown f13 0x0", "keyUp f13 0x0"}));
}

TEST_F(EventTranslationTest, KeyUpIsTranslatedByTheMappingsOfThatMoment) {
    startWith({"a -> b"});
    keyboard.press(0);
    harness.store->setMappings(test::mappings({"a -> c"}));
    keyboard.release(0);
    harness.store->setMappings({});
    keyboard.press(0);
    EXPECT_EQ(harness.appLines(), (Lines{"keyDown b 0x0", "keyUp c 0x0", "keyDown a 0x100"}));
}

TEST_F(EventTranslationTest, UnconvertibleAndOtherSubtypeSystemEventsPass) {
    startWith({"sys.volumeUp -> block"});
    harness.session.setSystemEventConversionFails(true);
    keyboard.pressSystemKey(0);
    harness.session.setSystemEventConversionFails(false);
    platform::KeyEventRecord otherSubtype;
    otherSubtype.type = platform::eventType::systemDefined;
    otherSubtype.system = platform::SystemEventFields{7, 0};
    harness.session.hardwareEvent(otherSubtype);
    ASSERT_EQ(harness.session.delivered().size(), 2u);
    EXPECT_FALSE(harness.session.delivered()[0].event.system.has_value());
    EXPECT_EQ(harness.session.delivered()[1].event.system->subtype, 7);
}

TEST_F(EventTranslationTest, MediaKeyRepeatActsAsAFreshPress) {
    startWith({"sys.volumeDown -> f1"});
    keyboard.pressSystemKey(1);
    keyboard.repeatSystemKey(1);
    keyboard.releaseSystemKey(1);
    EXPECT_EQ(harness.appLines(), (Lines{"keyDown f1 0x0", "keyDown f1 0x0", "keyUp f1 0x0"}));
}

TEST(EventTapCallbackTest, WithoutUserPointerEveryEventPasses) {
    platform::KeyEventRecord event;
    event.type = platform::eventType::tapDisabledByTimeout;
    EXPECT_EQ(EventTapManager::eventTapCallback(event, nullptr), platform::TapResult::pass);
}

} // namespace
} // namespace velmora::core
