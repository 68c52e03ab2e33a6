// The device session on a real kernel, in the situations the script cases do not reach: a key
// held while the grab is wanted, a grabbed device with a pointer, a keyboard plugged in while
// interception runs, a kill -9, the emergency chord, a main thread that stops answering, the
// login session going inactive, and devices that merely carry Velmora's names.
#include "EventNode.h"
#include "EventNodeLookup.h"
#include "FakeKeyboard.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "SessionFixture.h"
#include "SpawnedProgram.h"
#include "VelmoraKeyboard.h"
#include "engine/Engine.h"
#include "model/MappingJson.h"
#include "platform/linux/DeviceSelection.h"
#include "platform/linux/DeviceSession.h"
#include "platform/linux/EvdevSystem.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/SystemClock.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora::kerneltest {
namespace {

bool hasKey(const Events& events, unsigned code) {
    return std::any_of(events.begin(), events.end(), [code](const InputEvent& event) {
        return event.type == EV_KEY && event.code == code;
    });
}

// A device that uinput makes from `description` (which it takes): its node, and what is written
// to it.
class FakeInputDevice {
public:
    explicit FakeInputDevice(libevdev* description) {
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &m_uinput);
        libevdev_free(description);
    }
    ~FakeInputDevice() {
        if (m_uinput != nullptr) {
            libevdev_uinput_destroy(m_uinput);
        }
    }
    FakeInputDevice(const FakeInputDevice&) = delete;
    FakeInputDevice& operator=(const FakeInputDevice&) = delete;

    std::string node() const {
        const char* node = m_uinput != nullptr ? libevdev_uinput_get_devnode(m_uinput) : nullptr;
        return node != nullptr && waitForNode(node, patiently()) ? node : "";
    }
    void write(const Events& events) {
        for (const InputEvent& event : events) {
            libevdev_uinput_write_event(m_uinput, event.type, event.code, event.value);
        }
    }

private:
    libevdev_uinput* m_uinput = nullptr;
};

libevdev* usbDevice(const std::string& name) {
    libevdev* device = libevdev_new();
    libevdev_set_name(device, name.c_str());
    libevdev_set_id_bustype(device, BUS_USB);
    return device;
}

// A keyboard and a mouse in one device, as some receivers are.
libevdev* comboDescription(const std::string& name) {
    libevdev* device = usbDevice(name);
    for (const unsigned code : FakeKeyboardShape::fullKeyboard()) {
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    }
    for (const unsigned code : {BTN_LEFT, BTN_RIGHT}) {
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    }
    for (const unsigned code : {REL_X, REL_Y}) {
        libevdev_enable_event_code(device, EV_REL, code, nullptr);
    }
    return device;
}

struct FakeCombo : FakeInputDevice {
    explicit FakeCombo(const std::string& name)
        : FakeInputDevice(comboDescription(name)) {}
};

// A game pad with a volume key, as some have: two sticks, four buttons.
libevdev* gamePadDescription(const std::string& name) {
    libevdev* device = usbDevice(name);
    for (const unsigned code : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, KEY_VOLUMEUP}) {
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    }
    const input_absinfo stick{0, -32768, 32767, 16, 128, 0};
    for (const unsigned code : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) {
        libevdev_enable_event_code(device, EV_ABS, code, &stick);
    }
    return device;
}

struct FakeGamePad : FakeInputDevice {
    explicit FakeGamePad(const std::string& name)
        : FakeInputDevice(gamePadDescription(name)) {}
};

using DeviceSessionVmTest = SessionFixture;

TEST_F(DeviceSessionVmTest, AKeyHeldWhenInterceptionStartsIsLeftAloneUntilItsRelease) {
    auto held = keyboard(" held");
    auto idle = keyboard(" idle");
    ASSERT_TRUE(held && idle);
    auto heldBystander = reader(held->node());
    auto idleBystander = reader(idle->node());
    ASSERT_TRUE(heldBystander && idleBystander);
    ASSERT_TRUE(held->press(KEY_A));
    heldBystander->pending();

    startVelmora({"a -> b"});
    // Once the idle keyboard is held, Velmora has tried the other one too.
    ASSERT_TRUE(waitForGrab(*idle, *idleBystander, *output));
    ASSERT_TRUE(held->write(keyReport(KEY_A, 2)));
    EXPECT_EQ(heldBystander->pending(), keyReport(KEY_A, 2)) << "the held keyboard was grabbed";
    ASSERT_TRUE(held->release(KEY_A));
    EXPECT_EQ(heldBystander->pending(), keyReport(KEY_A, 0))
        << "the release must reach the applications, or A stays down for them";

    ASSERT_TRUE(waitForGrab(*held, *heldBystander, *output));
    ASSERT_TRUE(held->stroke(KEY_A));
    ASSERT_TRUE(held->stroke(marker));
    const Events typed = readUntilMarker(*output);
    EXPECT_EQ(
        keysOnly(typed),
        (Events{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_B, 0}, {EV_KEY, marker, 1}, {EV_KEY, marker, 0}}));
    stopVelmora();
}

TEST_F(DeviceSessionVmTest, TheGrabbedDevicesPointerGoesOnThroughItsPassThrough) {
    const std::string comboName = "Velmora combo";
    FakeCombo combo(comboName);
    const std::string node = combo.node();
    ASSERT_FALSE(node.empty());
    auto bystander = reader(node);
    ASSERT_TRUE(bystander);

    startVelmora({"a -> b"});
    const auto passNode = waitForEventNode(devices::passThroughName(comboName), patiently());
    ASSERT_TRUE(passNode) << "no pass-through device";
    auto pointer = reader(*passNode);
    ASSERT_TRUE(pointer);
    // The combo is grabbed once its marker comes out of Velmora's keyboard.
    const auto grabbed = [&] {
        for (int i = 0; i < 200; ++i) {
            combo.write(keyStroke(marker));
            if (!hasKey(bystander->pending(), marker)) {
                return hasKey(readUntilMarker(*output), marker);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(grabbed());

    combo.write({{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}, {EV_SYN, SYN_REPORT, 0}});
    combo.write({{EV_KEY, BTN_LEFT, 1}, {EV_SYN, SYN_REPORT, 0}});
    EXPECT_EQ(pointer->read(5, patiently()), (Events{{EV_REL, REL_X, 5},
                                                     {EV_REL, REL_Y, -3},
                                                     {EV_SYN, SYN_REPORT, 0},
                                                     {EV_KEY, BTN_LEFT, 1},
                                                     {EV_SYN, SYN_REPORT, 0}}));
    EXPECT_TRUE(bystander->pending().empty()) << "the grab takes the pointer from everyone else";

    combo.write(keyStroke(KEY_A));
    combo.write(keyStroke(marker));
    EXPECT_EQ(
        keysOnly(readUntilMarker(*output)),
        (Events{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_B, 0}, {EV_KEY, marker, 1}, {EV_KEY, marker, 0}}));

    // Interception ends (the chord) with the button held: it comes up, and the pointer reaches
    // everyone from the device itself again.
    for (const unsigned code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_ESC}) {
        combo.write(keyReport(code, 1));
    }
    ASSERT_TRUE(velmora->waitForLine("Event tap stopped", patiently()));
    EXPECT_EQ(pointer->read(2, patiently()),
              (Events{{EV_KEY, BTN_LEFT, 0}, {EV_SYN, SYN_REPORT, 0}}));
    bystander->pending();
    combo.write({{EV_REL, REL_X, 1}, {EV_SYN, SYN_REPORT, 0}});
    EXPECT_EQ(bystander->pending(), (Events{{EV_REL, REL_X, 1}, {EV_SYN, SYN_REPORT, 0}}));
    stopVelmora();
}

TEST_F(DeviceSessionVmTest, AKeyboardPluggedInWhileRunningGetsTheCapsLockMapping) {
    startVelmora({"capsLock -> leftControl"});
    const std::string remapped = "HIDUtil: Remapped Caps Lock → Left Control at HID layer";
    ASSERT_TRUE(velmora->waitForLine(remapped, patiently()));

    auto later = keyboard(" later");
    ASSERT_TRUE(later);
    auto bystander = reader(later->node());
    ASSERT_TRUE(bystander);
    ASSERT_TRUE(waitForGrab(*later, *bystander, *output));
    ASSERT_TRUE(later->press(KEY_CAPSLOCK));
    ASSERT_TRUE(later->press(KEY_C));
    ASSERT_TRUE(later->stroke(marker));
    EXPECT_EQ(keysOnly(readUntilMarker(*output)), (Events{{EV_KEY, KEY_LEFTCTRL, 1},
                                                          {EV_KEY, KEY_C, 1},
                                                          {EV_KEY, marker, 1},
                                                          {EV_KEY, marker, 0}}));
    // The engine set the HID layer's mapping again for the newcomer.
    while (linesSeen(remapped) < 2 && velmora->readLine(patiently())) {
    }
    EXPECT_EQ(linesSeen(remapped), 2u);
    stopVelmora();
}

TEST_F(DeviceSessionVmTest, AKillGivesTheKeyboardBackWithNoKeyDown) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->press(KEY_A));
    EXPECT_EQ(keysOnly(output->read(2, patiently())), (Events{{EV_KEY, KEY_B, 1}}));

    ASSERT_TRUE(velmora->signal(SIGKILL));
    velmora->wait();
    // The kernel takes Velmora's keyboard away (readers see it go, and let go of what it held:
    // the kernel's own handlers get the releases) and ends the grab.
    output->read(100, patiently());
    EXPECT_TRUE(output->gone());
    EXPECT_TRUE(reachesOthers(*laptop, *bystander));
    EXPECT_EQ(bystander->grab(), 0) << "nobody holds the keyboard any more";
}

TEST_F(DeviceSessionVmTest, TheChordGivesTheKeyboardsBackWhateverTheMappings) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"escape -> block", "leftShift -> block", "rightShift -> block"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));

    ASSERT_TRUE(laptop->press(KEY_LEFTSHIFT));
    ASSERT_TRUE(laptop->press(KEY_RIGHTSHIFT));
    ASSERT_TRUE(laptop->press(KEY_ESC));
    ASSERT_TRUE(velmora->waitForLine("Event tap stopped", patiently()));
    EXPECT_TRUE(reachesOthers(*laptop, *bystander));
    for (const unsigned code : {KEY_ESC, KEY_LEFTSHIFT, KEY_RIGHTSHIFT}) {
        ASSERT_TRUE(laptop->release(code));
    }
    stopVelmora();
}

// The device nodes a process holds open: event nodes, and uinput (each of its own devices).
std::vector<std::string> openDeviceNodes(pid_t pid) {
    std::vector<std::string> nodes;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
        if (target.starts_with("/dev/input/") || target == "/dev/uinput") {
            nodes.push_back(target);
        }
    }
    return nodes;
}

void writeSession(const std::filesystem::path& file, const std::string& word) {
    std::ofstream(file.string() + ".new") << word << '\n';
    std::filesystem::rename(file.string() + ".new", file);
}

// The VM has no login manager: the login session's stand-in, a file, says when the session stops
// being the seat's active one (a fast user switch) and when it is back.
TEST_F(DeviceSessionVmTest, AnInactiveLoginSessionClosesEveryDeviceUntilItIsActiveAgain) {
    auto laptop = keyboard("");
    FakeCombo combo("Velmora combo session");
    ASSERT_TRUE(laptop && !combo.node().empty());
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    std::filesystem::create_directories(dir);
    const auto session = dir / "login-session";
    writeSession(session, "active");
    startVelmora({"a -> b"}, {{"VELMORA_LOGIN_SESSION", session.string()}});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(waitForEventNode(devices::passThroughName("Velmora combo session"), patiently()));
    ASSERT_TRUE(laptop->press(KEY_A));
    EXPECT_EQ(keysOnly(output->read(2, patiently())), (Events{{EV_KEY, KEY_B, 1}}));
    EXPECT_GE(openDeviceNodes(velmora->pid()).size(), 4u)
        << "two keyboards, the virtual keyboard and the pass-through";

    writeSession(session, "inactive");
    ASSERT_TRUE(velmora->waitForLine(
        "Login session inactive: every keyboard is given back and closed", patiently()));
    // (A reader of a device that went gets nothing of what it sent last: that B comes up before
    // the virtual keyboard goes, the unit tests show.)
    output->read(100, patiently());
    EXPECT_TRUE(output->gone()) << "the virtual keyboard is still there";
    EXPECT_EQ(openDeviceNodes(velmora->pid()), std::vector<std::string>{});
    EXPECT_EQ(bystander->grab(), 0) << "the keyboard is still grabbed";
    EXPECT_EQ(bystander->ungrab(), 0);
    ASSERT_TRUE(laptop->release(KEY_A));
    bystander->pending();
    ASSERT_TRUE(laptop->stroke(KEY_A));
    EXPECT_EQ(keysOnly(bystander->pending()), (Events{{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_A, 0}}))
        << "the next user's keys pass untouched by this user's mappings";

    writeSession(session, "active");
    ASSERT_TRUE(velmora->waitForLine("Login session active again: the keyboards are open again",
                                     patiently()));
    std::string error;
    output = openVelmoraKeyboard(error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    expectStrokeAs(*laptop, KEY_A, KEY_B);
    stopVelmora();
}

// Anyone with uinput can make a device called "Velmora": Velmora knows its own by their nodes,
// and such a device is a keyboard like any other, its keys mapped.
TEST_F(DeviceSessionVmTest, AKeyboardNamedLikeVelmorasOwnDevicesIsGrabbedAndMapped) {
    for (const std::string& name : {std::string("Velmora"), devices::passThroughName("Laptop")}) {
        SCOPED_TRACE(name);
        std::string error;
        auto impostor = FakeKeyboard::create({.name = name}, error);
        ASSERT_NE(impostor, nullptr) << error;
        auto bystander = reader(impostor->node());
        ASSERT_TRUE(bystander);
        startVelmora({"a -> b"});
        if (name == "Velmora") { // two devices of that name now: Velmora's is the other one
            std::optional<std::string> own;
            const Deadline deadline = patiently();
            while (!own && !deadline.passed()) {
                for (const std::string& node : eventNodesNamed(name)) {
                    if (node != impostor->node()) {
                        own = node;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_TRUE(own);
            output = reader(*own);
            ASSERT_TRUE(output);
        }
        ASSERT_TRUE(waitForGrab(*impostor, *bystander, *output));
        ASSERT_TRUE(impostor->stroke(KEY_A));
        ASSERT_TRUE(impostor->stroke(marker));
        EXPECT_EQ(
            keysOnly(readUntilMarker(*output)),
            (Events{
                {EV_KEY, KEY_B, 1}, {EV_KEY, KEY_B, 0}, {EV_KEY, marker, 1}, {EV_KEY, marker, 0}}));
        stopVelmora();
        output.reset();
    }
}

TEST_F(DeviceSessionVmTest, AGamePadWithAVolumeKeyIsNeitherGrabbedNorKeptOpen) {
    FakeGamePad pad("Velmora game pad");
    const std::string padNode = pad.node();
    ASSERT_FALSE(padNode.empty());
    auto padReader = reader(padNode);
    auto laptop = keyboard("");
    ASSERT_TRUE(padReader && laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"sys.volumeUp -> block"});
    // The laptop's grab shows that Velmora has looked at every device present.
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    const auto opened = openDeviceNodes(velmora->pid());
    EXPECT_EQ(std::count(opened.begin(), opened.end(), padNode), 0) << "the pad is kept open";
    EXPECT_TRUE(eventNodesNamed(devices::passThroughName("Velmora game pad")).empty())
        << "its sticks went to a pass-through";
    padReader->pending();
    pad.write({{EV_ABS, ABS_RX, 1200}, {EV_KEY, KEY_VOLUMEUP, 1}, {EV_SYN, SYN_REPORT, 0}});
    EXPECT_EQ(padReader->pending(),
              (Events{{EV_ABS, ABS_RX, 1200}, {EV_KEY, KEY_VOLUMEUP, 1}, {EV_SYN, SYN_REPORT, 0}}))
        << "the pad is grabbed";
    pad.write({{EV_KEY, KEY_VOLUMEUP, 0}, {EV_SYN, SYN_REPORT, 0}});
    stopVelmora();
}

TEST_F(DeviceSessionVmTest, KeysOfTwoKeyboardsComeOutInTheOrderTheyCame) {
    auto one = keyboard(" one");
    auto two = keyboard(" two");
    ASSERT_TRUE(one && two);
    auto oneBystander = reader(one->node());
    auto twoBystander = reader(two->node());
    ASSERT_TRUE(oneBystander && twoBystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*one, *oneBystander, *output));
    ASSERT_TRUE(waitForGrab(*two, *twoBystander, *output));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(two->press(KEY_LEFTSHIFT));
        ASSERT_TRUE(one->stroke(KEY_X));
        ASSERT_TRUE(two->release(KEY_LEFTSHIFT));
        ASSERT_TRUE(one->stroke(marker));
        EXPECT_EQ(keysOnly(readUntilMarker(*output)), (Events{{EV_KEY, KEY_LEFTSHIFT, 1},
                                                              {EV_KEY, KEY_X, 1},
                                                              {EV_KEY, KEY_X, 0},
                                                              {EV_KEY, KEY_LEFTSHIFT, 0},
                                                              {EV_KEY, marker, 1},
                                                              {EV_KEY, marker, 0}}))
            << "round " << i;
    }
    stopVelmora();
}

// A desktop repeats a held key on its own, with the modifiers held at that moment: the target's
// modifiers stay held as long as its key.
TEST_F(DeviceSessionVmTest, AHeldCombinationTargetRepeatsAsTheCombination) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> shift+cmd+k"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->press(KEY_A));
    ASSERT_TRUE(laptop->write(keyReport(KEY_A, 2)));
    ASSERT_TRUE(laptop->release(KEY_A));
    ASSERT_TRUE(laptop->stroke(marker));
    EXPECT_EQ(keysOnly(readUntilMarker(*output)), (Events{{EV_KEY, KEY_LEFTSHIFT, 1},
                                                          {EV_KEY, KEY_LEFTMETA, 1},
                                                          {EV_KEY, KEY_K, 1},
                                                          {EV_KEY, KEY_K, 2},
                                                          {EV_KEY, KEY_K, 0},
                                                          {EV_KEY, KEY_LEFTSHIFT, 0},
                                                          {EV_KEY, KEY_LEFTMETA, 0},
                                                          {EV_KEY, marker, 1},
                                                          {EV_KEY, marker, 0}}));
    stopVelmora();
}

// A desktop layout may make Caps Lock a Control key: with no mapping for it, its real press and
// release pass, and it is held in between.
TEST_F(DeviceSessionVmTest, AnUnmappedCapsLockIsHeldAsLongAsTheKey) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    ASSERT_TRUE(laptop->press(KEY_CAPSLOCK));
    ASSERT_TRUE(laptop->stroke(KEY_C));
    ASSERT_TRUE(laptop->release(KEY_CAPSLOCK));
    ASSERT_TRUE(laptop->stroke(marker));
    EXPECT_EQ(keysOnly(readUntilMarker(*output)), (Events{{EV_KEY, KEY_CAPSLOCK, 1},
                                                          {EV_KEY, KEY_C, 1},
                                                          {EV_KEY, KEY_C, 0},
                                                          {EV_KEY, KEY_CAPSLOCK, 0},
                                                          {EV_KEY, marker, 1},
                                                          {EV_KEY, marker, 0}}));
    // The console's lock as it was, for the tests after this one.
    ASSERT_TRUE(laptop->stroke(KEY_CAPSLOCK));
    ASSERT_TRUE(laptop->stroke(marker));
    readUntilMarker(*output);
    stopVelmora();
}

TEST_F(DeviceSessionVmTest, ASecondDeviceSessionRefusesToStartWithAClearLine) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({"a -> b"});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));

    std::string error;
    auto second = SpawnedProgram::start(
        "/velmora/velmora-sim", {"--devices", "--mappings", (dir / "mappings.json").string()},
        {{"VELMORA_HID_STATE", (dir / "hid-state.json").string()}}, error);
    ASSERT_NE(second, nullptr) << error;
    const int status = second->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    // (After the line that names the login session it would have followed.)
    EXPECT_THAT(second->lines(),
                ::testing::Contains("velmora-sim: another device session (velmora, or "
                                    "velmora-sim --devices) holds the keyboards already; quit "
                                    "it first"));
    expectStrokeAs(*laptop, KEY_A, KEY_B);
    stopVelmora();
}

// No keyboard at start is no missing permission: it runs, and grabs the first that comes.
TEST_F(DeviceSessionVmTest, WithoutAKeyboardAtStartItRunsAndTakesTheFirstThatComes) {
    startVelmora({"a -> b"});
    auto later = keyboard(" later");
    ASSERT_TRUE(later);
    auto bystander = reader(later->node());
    ASSERT_TRUE(bystander);
    ASSERT_TRUE(waitForGrab(*later, *bystander, *output));
    expectStrokeAs(*later, KEY_A, KEY_B);
    stopVelmora();
}

// The LED as the kernel holds it for the device now (a fresh open asks for it).
int ledOf(const std::string& node, unsigned led) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    libevdev* device = nullptr;
    int value = -1;
    if (fd >= 0 && libevdev_new_from_fd(fd, &device) == 0) {
        value = libevdev_get_event_value(device, EV_LED, led);
        libevdev_free(device);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return value;
}

bool waitForLed(const std::string& node, unsigned led, int value) {
    const Deadline deadline = patiently();
    while (ledOf(node, led) != value) {
        if (deadline.passed()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The console keeps the Caps Lock state of the keys that reach it and sets the light of the
// keyboards it can: a grabbed one only through Velmora, which passes on what the console sets on
// its own keyboard.
TEST_F(DeviceSessionVmTest, TheCapsLockLightReachesTheGrabbedKeyboard) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    startVelmora({});
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output));
    const auto velmoraNode = waitForEventNode("Velmora", patiently());
    ASSERT_TRUE(velmoraNode);
    for (const int lit : {1, 0}) {
        ASSERT_TRUE(laptop->stroke(KEY_CAPSLOCK));
        EXPECT_TRUE(waitForLed(*velmoraNode, LED_CAPSL, lit)) << "the console set no light";
        EXPECT_TRUE(waitForLed(laptop->node(), LED_CAPSL, lit))
            << "the keyboard's light did not turn " << (lit != 0 ? "on" : "off");
    }
    stopVelmora();
}

// In this process, where the test is the main thread and can stop answering.
TEST_F(DeviceSessionVmTest, AStalledMainThreadLetsKeysPassUntouchedUntilItAnswersAgain) {
    auto laptop = keyboard("");
    ASSERT_TRUE(laptop);
    auto bystander = reader(laptop->node());
    ASSERT_TRUE(bystander);
    std::filesystem::create_directories(dir);
    platform::MemoryPreferences preferences;
    preferences.setData(core::MappingStore::userDefaultsKey,
                        model::encodeMappings(test::mappings({"a -> b"})));
    platform::ManualDispatch dispatch;
    platform::PosixProcessRunner runner;
    test::RecordingConsole console;
    devices::EvdevSystem system;
    devices::DeviceSession session(
        system, dispatch,
        {.hidStateFile = dir / "hid-state.json", .answerBound = std::chrono::seconds(1)});
    const platform::SystemClock clock;
    core::Engine engine(
        {preferences, dispatch, runner, console, session, "/velmora/velmora-hidutil", clock});
    ASSERT_TRUE(engine.tapManager().start());
    std::string error;
    output = openVelmoraKeyboard(error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_TRUE(waitForGrab(*laptop, *bystander, *output)); // the marker needs no main thread

    ASSERT_TRUE(laptop->stroke(KEY_A)); // and nobody runs the main queue
    ASSERT_TRUE(laptop->stroke(marker));
    EXPECT_EQ(
        keysOnly(readUntilMarker(*output)),
        (Events{{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_A, 0}, {EV_KEY, marker, 1}, {EV_KEY, marker, 0}}));

    const Deadline deadline = patiently();
    while (!console.contains("Event tap was disabled, re-enabling...") && !deadline.passed()) {
        dispatch.drainAll();
    }
    ASSERT_TRUE(console.contains("Event tap was disabled, re-enabling..."));
    ASSERT_TRUE(laptop->stroke(KEY_A));
    Events answered;
    while (answered.size() < 2 && !deadline.passed()) {
        dispatch.drainAll();
        const Events more = keysOnly(output->pending());
        answered.insert(answered.end(), more.begin(), more.end());
    }
    EXPECT_EQ(answered, (Events{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_B, 0}}));
    engine.tapManager().stop();
}

} // namespace
} // namespace velmora::kerneltest
