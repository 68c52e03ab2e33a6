// The hardware end of the device session against fake devices: which devices it takes, when it
// grabs them, what it does with their keys and their other controls, hot-plugging, LEDs and the
// emergency chord.
#include "platform/linux/DeviceHub.h"

#include "FakeDevices.h"
#include "TempDir.h"
#include "model/HidUsage.h"
#include "platform/sim/HidStateFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <string>
#include <vector>

namespace velmora::devices {
namespace {

using platform::KeyEventRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "keyDown 0 0x100", "flagsChanged 56 0x20102", "systemDefined 0 down": what the taps got.
std::string describeRouted(const KeyEventRecord& event) {
    char flags[24];
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.flags));
    switch (event.type) {
    case platform::eventType::keyDown:
        return "keyDown " + std::to_string(event.keyCode) + " " + flags;
    case platform::eventType::keyUp:
        return "keyUp " + std::to_string(event.keyCode) + " " + flags;
    case platform::eventType::flagsChanged:
        return "flagsChanged " + std::to_string(event.keyCode) + " " + flags;
    default: {
        const std::int64_t data1 = event.system ? event.system->data1 : 0;
        return "systemDefined " + std::to_string(platform::systemKeyType(data1)) +
               ((data1 & platform::systemKeyUpBit) != 0 ? " up" : " down");
    }
    }
}

class DeviceHubTest : public ::testing::Test {
protected:
    explicit DeviceHubTest(bool withHidState = false)
        : m_stateFile(withHidState ? std::optional(dir / "hid-state.json") : std::nullopt)
        , keyboard(system.createKeyboard("Velmora"))
        , out(*system.keyboard())
        , hub(system, keyboard, m_stateFile,
              {.route =
                   [this](const KeyEventRecord& event, devices::KeySource source) {
                       routed.push_back(describeRouted(event));
                       keyboard.deliver({&event, 1}, source); // as the taps would pass it
                   },
               .routeRaw = [this](int code, std::int32_t value) { keyboard.passKey(code, value); },
               .keyboardAdded = [this] { ++added; },
               .interrupted = [this] { ++interruptions; },
               .said = [this](std::string line) { said.push_back(std::move(line)); }}) {}

    // What the reader thread does when descriptors become readable.
    void readAll() {
        std::vector<DeviceHub::Watch> watches;
        hub.watches(watches);
        std::vector<std::uint64_t> devices;
        for (const DeviceHub::Watch& watch : watches) {
            devices.push_back(watch.device);
        }
        hub.read(devices);
    }
    void noticeChanges() {
        system.takeChanges();
        hub.rescan();
    }

    test::TempDir dir;
    std::optional<std::filesystem::path> m_stateFile;
    test::FakeDeviceSystem system;
    VirtualKeyboard keyboard;
    test::FakeOutput& out;
    std::vector<std::string> routed;
    std::vector<std::string> said;
    int added = 0;
    int interruptions = 0;
    DeviceHub hub;
};

TEST_F(DeviceHubTest, TakesKeyboardsAndMediaDevicesButNotMiceNorItsOwnKeyboard) {
    const auto laptop = system.plug(test::keyboardInfo("AT Translated Set 2 keyboard"));
    const auto consumer = system.plug(test::mediaKeysInfo("Receiver Consumer Control"));
    system.plug(test::mouseInfo("Optical Mouse"));
    hub.rescan();
    EXPECT_THAT(hub.nodes(), ElementsAre(laptop->info().node, consumer->info().node));
    EXPECT_EQ(added, 0) << "the first scan adds no keyboard that was not there";
}

// Anyone can name a device "Velmora": what the session made itself it knows by its nodes, and a
// device of that name is a keyboard like any other, its keys mapped.
TEST_F(DeviceHubTest, KnowsItsOwnDevicesByTheirNodesNeverByTheirNames) {
    const auto combo = system.plug(test::touchpadKeyboardInfo("Combo"));
    const auto named = system.plug(test::keyboardInfo("Velmora"));
    const auto namedPass = system.plug(test::keyboardInfo(passThroughName("Combo")));
    hub.rescan();
    hub.setGrabWanted(true);
    ASSERT_TRUE(combo->isGrabbed());
    ASSERT_NE(system.passThrough("Combo"), nullptr);
    noticeChanges(); // the pass-through's node is listed now, and looks like a keyboard
    EXPECT_THAT(hub.nodes(),
                ElementsAre(combo->info().node, named->info().node, namedPass->info().node));
    EXPECT_TRUE(named->isGrabbed());
    EXPECT_TRUE(namedPass->isGrabbed());
    named->press(KEY_A);
    namedPass->press(KEY_B);
    readAll();
    EXPECT_THAT(routed, ElementsAre("keyDown 0 0x100", "keyDown 11 0x100"));
}

TEST_F(DeviceHubTest, AGamePadIsNeverTakenWhateverKeysItHas) {
    const auto pad = system.plug(test::gamePadInfo("Wireless Controller"));
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    hub.setGrabWanted(true);
    EXPECT_THAT(hub.nodes(), ElementsAre(laptop->info().node));
    EXPECT_FALSE(pad->isGrabbed());
}

TEST_F(DeviceHubTest, GrabsWhileWantedAndLetsGoOfKeysBeforeGrabs) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    const auto consumer = system.plug(test::mediaKeysInfo("Consumer"));
    hub.rescan();
    EXPECT_THAT(hub.grabbedNodes(), IsEmpty());

    hub.setGrabWanted(true);
    EXPECT_TRUE(laptop->isGrabbed());
    EXPECT_TRUE(consumer->isGrabbed());

    laptop->press(KEY_B);
    readAll();
    hub.setGrabWanted(false);
    EXPECT_FALSE(laptop->isGrabbed());
    EXPECT_FALSE(consumer->isGrabbed());
    const auto log = system.log().entries();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "frame Velmora: KEY_B 0");
    EXPECT_EQ(log[log.size() - 2], "ungrab " + laptop->info().node);
}

TEST_F(DeviceHubTest, AKeyHeldWhenTheGrabIsWantedDelaysItUntilItsRelease) {
    const auto held = system.plug(test::keyboardInfo("Held"));
    const auto idle = system.plug(test::keyboardInfo("Idle"));
    hub.rescan();
    held->press(KEY_A);
    readAll();

    hub.setGrabWanted(true);
    EXPECT_FALSE(held->isGrabbed()) << "a key held at the grab would repeat forever";
    EXPECT_TRUE(idle->isGrabbed());

    held->repeat(KEY_A);
    readAll();
    EXPECT_FALSE(held->isGrabbed());
    held->release(KEY_A);
    readAll();
    EXPECT_TRUE(held->isGrabbed());
    EXPECT_THAT(routed, IsEmpty()) << "applications had those keys from the device itself";
    EXPECT_THAT(out.frames(), IsEmpty());
}

TEST_F(DeviceHubTest, AKeyPressedButNotYetReadDelaysTheGrabToo) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    laptop->press(KEY_A); // queued: the hub has not read it yet
    hub.setGrabWanted(true);
    EXPECT_FALSE(laptop->isGrabbed());
    laptop->release(KEY_A);
    readAll();
    EXPECT_TRUE(laptop->isGrabbed());
    EXPECT_THAT(routed, IsEmpty()) << "applications had A from the device itself";
}

TEST_F(DeviceHubTest, AKeyPressedAsTheGrabBeginsUndoesTheGrabUntilItsRelease) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    laptop->sendAsTheGrabBegins({{EV_KEY, KEY_A, 1}});
    hub.setGrabWanted(true);
    readAll();
    EXPECT_FALSE(laptop->isGrabbed()) << "everyone else has A down and must see it come up";
    laptop->release(KEY_A);
    readAll();
    EXPECT_TRUE(laptop->isGrabbed());
    EXPECT_THAT(routed, IsEmpty());
    const auto node = laptop->info().node;
    const auto log = system.log().entries();
    EXPECT_EQ(std::count(log.begin(), log.end(), "grab " + node), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ungrab " + node), 1);
}

TEST_F(DeviceHubTest, KeysOfGrabbedDevicesReachTheModel) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    const auto consumer = system.plug(test::mediaKeysInfo("Consumer"));
    hub.rescan();
    hub.setGrabWanted(true);
    laptop->send({{EV_MSC, MSC_SCAN, 0x1e}, {EV_KEY, KEY_A, 1}});
    laptop->press(KEY_LEFTSHIFT);
    laptop->repeat(KEY_LEFTSHIFT);
    laptop->repeat(KEY_A);
    laptop->release(KEY_LEFTSHIFT);
    laptop->release(KEY_A);
    laptop->press(KEY_102ND);
    consumer->press(KEY_VOLUMEUP);
    consumer->release(KEY_VOLUMEUP);
    readAll();
    EXPECT_THAT(routed,
                ElementsAre("keyDown 0 0x100", "flagsChanged 56 0x20102", "keyDown 0 0x20102",
                            "flagsChanged 56 0x100", "keyUp 0 0x100", "keyDown 10 0x100",
                            "systemDefined 0 down", "systemDefined 0 up"));
}

// A key is down for the model, and so at Velmora's keyboard, while any keyboard holds it; a
// repeat of a key that is up is no press.
TEST_F(DeviceHubTest, KeysAreHeldPerKeyboardAndAStrayRepeatIsDropped) {
    const auto one = system.plug(test::keyboardInfo("One"));
    const auto two = system.plug(test::keyboardInfo("Two"));
    hub.rescan();
    hub.setGrabWanted(true);
    // Read one at a time: the order across keyboards is not what this is about.
    const std::pair<std::shared_ptr<test::FakeDevice>, InputEvent> typed[] = {
        {one, {EV_KEY, KEY_A, 2}},         {two, {EV_KEY, KEY_LEFTSHIFT, 1}},
        {one, {EV_KEY, KEY_LEFTSHIFT, 1}}, {two, {EV_KEY, KEY_LEFTSHIFT, 0}},
        {one, {EV_KEY, KEY_X, 1}},         {one, {EV_KEY, KEY_X, 0}},
        {two, {EV_KEY, KEY_X, 2}},         {one, {EV_KEY, KEY_LEFTSHIFT, 0}},
    };
    for (const auto& [device, event] : typed) {
        device->send({event});
        readAll();
    }
    EXPECT_THAT(routed, ElementsAre("flagsChanged 56 0x20102", "keyDown 7 0x20102",
                                    "keyUp 7 0x20102", "flagsChanged 56 0x100"));
    EXPECT_THAT(out.frameTexts(),
                ElementsAre("KEY_LEFTSHIFT 1", "KEY_X 1", "KEY_X 0", "KEY_LEFTSHIFT 0"));
}

// Two keyboards typed on back to back reach the model in the order the keys came, not keyboard
// by keyboard.
TEST_F(DeviceHubTest, KeysOfDifferentKeyboardsReachTheModelInTheOrderTheyCame) {
    const auto one = system.plug(test::keyboardInfo("One"));
    const auto two = system.plug(test::keyboardInfo("Two"));
    hub.rescan();
    hub.setGrabWanted(true);
    two->press(KEY_LEFTSHIFT);
    one->press(KEY_X);
    one->release(KEY_X);
    two->release(KEY_LEFTSHIFT);
    readAll();
    EXPECT_THAT(routed, ElementsAre("flagsChanged 56 0x20102", "keyDown 7 0x20102",
                                    "keyUp 7 0x20102", "flagsChanged 56 0x100"));
}

// What a keyboard held goes up with it when it is unplugged, but not what another still holds.
TEST_F(DeviceHubTest, AnUnpluggedKeyboardLetsGoOnlyOfWhatNoOtherHolds) {
    const auto one = system.plug(test::keyboardInfo("One"));
    const auto two = system.plug(test::keyboardInfo("Two"));
    hub.rescan();
    hub.setGrabWanted(true);
    one->press(KEY_LEFTSHIFT);
    two->press(KEY_LEFTSHIFT);
    two->press(KEY_B);
    readAll();
    system.unplug(two);
    noticeChanges();
    EXPECT_THAT(out.frameTexts(), ElementsAre("KEY_LEFTSHIFT 1", "KEY_B 1", "KEY_B 0"));
}

TEST_F(DeviceHubTest, KeysOutsideEveryModelPassAsTheyCame) {
    const auto consumer = system.plug(test::mediaKeysInfo("Consumer"));
    hub.rescan();
    consumer->press(KEY_CALC);
    consumer->release(KEY_CALC);
    readAll();
    EXPECT_THAT(out.frameTexts(), IsEmpty()) << "an ungrabbed device's keys are not ours";

    hub.setGrabWanted(true);
    consumer->press(KEY_CALC);
    consumer->repeat(KEY_CALC);
    consumer->release(KEY_CALC);
    readAll();
    EXPECT_THAT(routed, IsEmpty());
    EXPECT_THAT(out.frameTexts(), ElementsAre("KEY_CALC 1", "KEY_CALC 2", "KEY_CALC 0"));
}

TEST_F(DeviceHubTest, PointerOfAGrabbedDeviceGoesOnThroughItsPassThrough) {
    const auto combo = system.plug(test::touchpadKeyboardInfo("Combo"));
    hub.rescan();
    hub.setGrabWanted(true);
    ASSERT_TRUE(combo->isGrabbed());
    const auto pass = system.passThrough("Combo");
    ASSERT_NE(pass, nullptr);

    combo->send({{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -2}});
    combo->send({{EV_MSC, MSC_SCAN, 0x90001}, {EV_KEY, BTN_LEFT, 1}});
    combo->press(KEY_A);
    readAll();
    EXPECT_THAT(pass->frameTexts(), ElementsAre("REL_X 5 REL_Y -2", "BTN_LEFT 1"));
    EXPECT_THAT(routed, ElementsAre("keyDown 0 0x100"));

    // Ending the grab lets go of the button it holds: no mouse is left with a button down.
    combo->release(KEY_A);
    readAll();
    hub.setGrabWanted(false);
    EXPECT_EQ(pass->frameTexts().back(), "BTN_LEFT 0");
    EXPECT_FALSE(combo->isGrabbed());
}

TEST_F(DeviceHubTest, ADeviceWhosePointerCannotGoOnIsNotGrabbed) {
    system.setPassThroughWorks(false);
    const auto combo = system.plug(test::touchpadKeyboardInfo("Combo"));
    const auto plain = system.plug(test::keyboardInfo("Plain"));
    hub.rescan();
    hub.setGrabWanted(true);
    EXPECT_FALSE(combo->isGrabbed()) << "a grab would leave its pointer dead";
    EXPECT_TRUE(plain->isGrabbed());
    combo->press(KEY_A);
    combo->release(KEY_A);
    readAll();
    EXPECT_EQ(system.passThroughRequests(), 1) << "uinput is not asked again at every key";
    EXPECT_THAT(routed, IsEmpty());
}

// What the hub does to devices is said, by the device's name, each failure once.
TEST_F(DeviceHubTest, GrabsReleasesAndFailuresAreSaidOnceByName) {
    system.setPassThroughWorks(false);
    system.plug(test::touchpadKeyboardInfo("Combo"));
    system.plug(test::keyboardInfo("Plain"));
    hub.rescan();
    hub.setGrabWanted(true);
    readAll();
    hub.setGrabWanted(false);
    EXPECT_THAT(said,
                ElementsAre("Device session: could not make the pass-through of Combo; left "
                            "ungrabbed, its keys reach applications unmapped",
                            "Device session: grabbed Plain", "Device session: released Plain"));
}

// A node's name is used again for the next device: the newcomer is taken all the same.
TEST_F(DeviceHubTest, AKeyboardOnTheNodeOfOneThatWentIsTaken) {
    const auto first = system.plug(test::keyboardInfo("First"));
    hub.rescan();
    hub.setGrabWanted(true);
    const auto second = system.replace(first, test::keyboardInfo("Second"));
    noticeChanges();
    readAll();
    EXPECT_TRUE(second->isGrabbed());
    second->press(KEY_A);
    readAll();
    EXPECT_THAT(routed, ElementsAre("keyDown 0 0x100"));
}

TEST_F(DeviceHubTest, HotPlugInAndOut) {
    const auto first = system.plug(test::keyboardInfo("First"));
    hub.rescan();
    hub.setGrabWanted(true);

    const auto second = system.plug(test::keyboardInfo("Second"));
    noticeChanges();
    EXPECT_TRUE(second->isGrabbed());
    EXPECT_EQ(added, 1);

    // Gone with a key down: the key comes up through the model, so nothing stays held.
    second->press(KEY_A);
    readAll();
    system.unplug(second);
    readAll();
    noticeChanges();
    EXPECT_THAT(hub.nodes(), ElementsAre(first->info().node));
    EXPECT_THAT(routed, ElementsAre("keyDown 0 0x100", "keyUp 0 0x100"));
    EXPECT_THAT(out.frameTexts(), ElementsAre("KEY_A 1", "KEY_A 0"));

    // Removed from the node list before its reads end: dropped all the same.
    system.unplug(first);
    noticeChanges();
    EXPECT_THAT(hub.nodes(), IsEmpty());
}

TEST_F(DeviceHubTest, ANodeNotYetReadableIsTriedAgainAtTheNextChange) {
    const auto late = system.plug(test::keyboardInfo("Late"));
    late->setReadable(false);
    hub.rescan();
    EXPECT_THAT(hub.nodes(), IsEmpty());
    late->setReadable(true); // udev has granted access
    system.announceChange();
    noticeChanges();
    EXPECT_THAT(hub.nodes(), ElementsAre(late->info().node));
}

TEST_F(DeviceHubTest, LedsOfTheVirtualKeyboardGoToEveryKeyboardAndToThoseThatJoinLater) {
    const auto first = system.plug(test::keyboardInfo("First"));
    const auto consumer = system.plug(test::mediaKeysInfo("Consumer"));
    hub.rescan();
    EXPECT_THAT(first->leds(), IsEmpty()) << "an LED the desktop never set is left alone";

    out.requestLed(LED_CAPSL, true);
    out.requestLed(LED_NUML, false);
    hub.mirrorLedRequests();
    EXPECT_EQ(first->leds(), (std::map<int, bool>{{LED_CAPSL, true}, {LED_NUML, false}}));
    EXPECT_THAT(consumer->leds(), IsEmpty()) << "it has no LEDs";

    const auto second = system.plug(test::keyboardInfo("Second"));
    noticeChanges();
    EXPECT_EQ(second->leds(), first->leds());
}

TEST_F(DeviceHubTest, TheChordLetsGoOfEverythingAndGrabsNothingUntilAcknowledged) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    hub.setGrabWanted(true);
    laptop->press(KEY_LEFTSHIFT);
    laptop->press(KEY_RIGHTSHIFT);
    laptop->press(KEY_ESC);
    readAll();
    EXPECT_EQ(interruptions, 1);
    EXPECT_FALSE(laptop->isGrabbed());
    EXPECT_THAT(routed, ElementsAre("flagsChanged 56 0x20102", "flagsChanged 60 0x20106"))
        << "the Escape that completes the chord goes nowhere";
    EXPECT_EQ(out.frameTexts().back(), "KEY_LEFTSHIFT 0 KEY_RIGHTSHIFT 0");

    laptop->release(KEY_ESC);
    laptop->release(KEY_LEFTSHIFT);
    laptop->release(KEY_RIGHTSHIFT);
    readAll();
    hub.setGrabWanted(true);
    EXPECT_FALSE(laptop->isGrabbed()) << "the taps that were there do not grab again";
    hub.acknowledgeInterruption(true);
    EXPECT_TRUE(laptop->isGrabbed());
}

TEST_F(DeviceHubTest, TheChordDoesNothingWhileNothingIsGrabbed) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    for (const int code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_ESC}) {
        laptop->press(code);
    }
    readAll();
    EXPECT_EQ(interruptions, 0);
}

class DeviceHubHidTest : public DeviceHubTest {
protected:
    DeviceHubHidTest()
        : DeviceHubTest(true) {}

    // What the hidutil stand-in stores: Caps Lock to Escape, or nothing.
    void setCapsLockToEscape(bool mapped) {
        std::string error;
        sim::UserKeyMapping mapping;
        if (mapped) {
            mapping.push_back({model::hidCapsLock, *model::hidUsageValue(model::KeyCode::escape)});
        }
        ASSERT_TRUE(sim::HidStateFile(dir / "hid-state.json").write(mapping, error)) << error;
    }
    static bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1;
    }
};

TEST_F(DeviceHubHidTest, TheHidLayerFollowsItsStateFileAsItChanges) {
    const auto laptop = system.plug(test::keyboardInfo("Laptop"));
    hub.rescan();
    hub.setGrabWanted(true);
    ASSERT_GE(hub.hidStateFd(), 0);
    for (const bool mapped : {true, false, true}) {
        setCapsLockToEscape(mapped);
        ASSERT_TRUE(readable(hub.hidStateFd())) << "the change was not noticed";
        hub.takeHidStateChanges();
        EXPECT_FALSE(readable(hub.hidStateFd()));
        routed.clear();
        laptop->press(KEY_CAPSLOCK);
        laptop->release(KEY_CAPSLOCK);
        readAll();
        ASSERT_FALSE(routed.empty());
        EXPECT_EQ(routed.front(), mapped ? "keyDown 53 0x100" : "flagsChanged 57 0x10100");
        if (!mapped) {
            laptop->press(KEY_CAPSLOCK); // the lock off again
            laptop->release(KEY_CAPSLOCK);
            readAll();
        }
    }
}

TEST_F(DeviceHubHidTest, AKeyboardPluggedInLaterGetsTheHidLayerMapping) {
    const auto first = system.plug(test::keyboardInfo("First"));
    hub.rescan();
    hub.setGrabWanted(true);
    setCapsLockToEscape(true);
    hub.takeHidStateChanges();

    const auto later = system.plug(test::keyboardInfo("Later"));
    noticeChanges();
    later->press(KEY_CAPSLOCK);
    later->release(KEY_CAPSLOCK);
    readAll();
    EXPECT_THAT(routed, ElementsAre("keyDown 53 0x100", "keyUp 53 0x100"));
}

} // namespace
} // namespace velmora::devices
