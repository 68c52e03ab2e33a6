// A seeded random soak of the whole engine against a reference model: hardware events, edits of
// the list, interception starts and stops and queue drains, in any order, through the simulated
// session with the real store, tap manager and hidutil stand-in.
//
// Every run does the same work whatever the machine's speed: a fixed number of steps from each of
// a fixed set of seeds, and from one fresh seed, printed with how to replay it.
//
//   VELMORA_SOAK_SEED=N     the fresh run's seed instead of a random one, to replay a failure
//   VELMORA_SOAK_STEPS=N    more steps for every run, for a long soak (fewer than 3000 are not
//                           taken: the default run must not get weaker)
#include "EngineHarness.h"
#include "ReferenceModel.h"
#include "SoakStream.h"
#include "model/MappingJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velmora::soak {
namespace {

using platform::KeyEventRecord;

std::optional<std::uint64_t> environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0') {
        ADD_FAILURE() << name << " is not a decimal number: " << text;
        return std::nullopt;
    }
    return value;
}

std::string describe(const KeyEventRecord& event, bool posted) {
    std::ostringstream text;
    text << "type " << event.type << " code " << event.keyCode << " flags 0x" << std::hex
         << event.flags << std::dec;
    if (event.system) {
        text << " subtype " << event.system->subtype << " data1 0x" << std::hex
             << event.system->data1 << std::dec;
    }
    if (event.userData != 0) {
        text << " userData 0x" << std::hex << event.userData << std::dec;
    }
    if (event.isAutorepeat) {
        text << " repeat";
    }
    if (posted) {
        text << " (posted)";
    }
    return text.str();
}

} // namespace

// gtest prints deliveries with this instead of their bytes.
void PrintTo(const ExpectedDelivery& delivery, std::ostream* out) {
    *out << describe(delivery.event, delivery.posted);
}

namespace {

// A listen-only tap kept at the head of the session: it sees every event that enters the taps,
// the posted ones included, and ends a run that loops instead of letting it hang.
class HeadTap {
public:
    explicit HeadTap(platform::EventServices& services)
        : m_tap(services) {}

    void reinstall() { m_tap.install(platform::TapOption::listenOnly, &HeadTap::callback, this); }
    std::vector<KeyEventRecord> takeSeen() { return std::exchange(m_seen, {}); }

private:
    static constexpr std::size_t loopLimit = 64;

    static platform::TapResult callback(const KeyEventRecord& event, void* userInfo) {
        auto& self = *static_cast<HeadTap*>(userInfo);
        self.m_seen.push_back(event);
        if (self.m_seen.size() > loopLimit) {
            throw std::runtime_error("the session keeps posting: the engine loops");
        }
        return platform::TapResult::pass;
    }

    core::SessionTap m_tap;
    std::vector<KeyEventRecord> m_seen;
};

class SoakRun {
public:
    explicit SoakRun(std::uint64_t seed)
        : m_stream(seed)
        , m_initial(m_stream.initialState())
        , m_harness({.mappings = m_initial.mappings,
                     .capsRemapped = m_initial.flags.remapped,
                     .capsDirect = m_initial.flags.direct})
        , m_model(m_initial.mappings, m_initial.flags)
        , m_headTap(m_harness.session) {
        m_headTap.reinstall();
    }

    // Runs `steps` steps, then lets go of everything; stops at the first step that fails.
    void run(std::size_t steps) {
        for (std::size_t done = 0; done < steps; ++done) {
            step(m_stream.next(m_model.mappings(), m_held, m_heldSystemKeys));
            if (::testing::Test::HasFailure()) {
                reportHistory(done);
                return;
            }
        }
        finish();
        if (::testing::Test::HasFailure()) {
            reportHistory(steps);
        }
    }

private:
    void step(const SoakAction& action) {
        remember(action.description());
        switch (action.kind) {
        case SoakAction::Kind::press:
        case SoakAction::Kind::release:
        case SoakAction::Kind::repeat:
        case SoakAction::Kind::pressSystem:
        case SoakAction::Kind::releaseSystem:
        case SoakAction::Kind::repeatSystem:
        case SoakAction::Kind::noise:
            return hardware(action);
        case SoakAction::Kind::add:
        case SoakAction::Kind::update:
        case SoakAction::Kind::remove:
        case SoakAction::Kind::toggle:
        case SoakAction::Kind::assign:
            return edit(action);
        case SoakAction::Kind::start:
            return start(true);
        case SoakAction::Kind::untrustedStart:
            return start(false);
        case SoakAction::Kind::stop:
            m_harness.tapManager->stop();
            m_model.stop();
            return checkEngineState();
        case SoakAction::Kind::settle:
            m_harness.settle();
            m_model.settle();
            return checkEngineState();
        }
    }

    void hardware(const SoakAction& action) {
        auto& keyboard = m_harness.session.keyboard();
        std::vector<ExpectedDelivery> expected;
        switch (action.kind) {
        case SoakAction::Kind::press:
            m_held.push_back(action.code);
            keyboard.press(action.code);
            expected = m_model.press(action.code);
            break;
        case SoakAction::Kind::release:
            std::erase(m_held, action.code);
            keyboard.release(action.code);
            expected = m_model.release(action.code);
            break;
        case SoakAction::Kind::repeat:
            keyboard.autorepeat(action.code);
            expected = m_model.autorepeat(action.code);
            break;
        case SoakAction::Kind::pressSystem:
            m_heldSystemKeys.push_back(action.code);
            keyboard.pressSystemKey(action.code);
            expected = m_model.pressSystemKey(action.code);
            break;
        case SoakAction::Kind::releaseSystem:
            std::erase(m_heldSystemKeys, action.code);
            keyboard.releaseSystemKey(action.code);
            expected = m_model.releaseSystemKey(action.code);
            break;
        case SoakAction::Kind::repeatSystem:
            keyboard.repeatSystemKey(action.code);
            expected = m_model.repeatSystemKey(action.code);
            break;
        default:
            m_harness.session.hardwareEvent(ReferenceModel::systemNoiseEvent(action.code));
            expected = m_model.systemNoise(action.code);
            break;
        }
        checkDeliveries(expected);
    }

    void checkDeliveries(const std::vector<ExpectedDelivery>& expected) {
        const std::vector<sim::Delivery> delivered = m_harness.session.delivered();
        m_harness.session.clearDelivered();
        std::vector<ExpectedDelivery> actual;
        std::vector<KeyEventRecord> posted;
        for (const sim::Delivery& delivery : delivered) {
            actual.push_back({delivery.event, delivery.posted});
            if (delivery.posted) {
                posted.push_back(delivery.event);
                EXPECT_EQ(delivery.event.userData, platform::syntheticEventMarker)
                    << "a posted event without the marker: " << describe(delivery.event, true);
            }
        }
        EXPECT_EQ(actual, expected) << "what reached the applications, and what the model expected";
        // Marked events pass the interception tap untouched: each one the head of the session
        // saw reaches the applications as it was, so none is translated a second time.
        std::vector<KeyEventRecord> markedSeen;
        for (const KeyEventRecord& event : m_headTap.takeSeen()) {
            if (event.userData == platform::syntheticEventMarker) {
                markedSeen.push_back(event);
            }
        }
        EXPECT_EQ(markedSeen, posted) << "a posted event did not reach the applications as posted";
    }

    void edit(const SoakAction& action) {
        auto& store = *m_harness.store;
        switch (action.kind) {
        case SoakAction::Kind::add:
            store.addMapping(action.mapping);
            m_model.add(action.mapping);
            break;
        case SoakAction::Kind::update:
            store.updateMapping(action.mapping);
            m_model.update(action.mapping);
            break;
        case SoakAction::Kind::remove:
            store.deleteMapping(action.mapping.id);
            m_model.remove(action.mapping.id);
            break;
        case SoakAction::Kind::toggle:
            store.toggleMapping(action.mapping.id);
            m_model.toggle(action.mapping.id);
            break;
        default:
            store.setMappings(action.list);
            m_model.assign(action.list);
            break;
        }
        EXPECT_EQ(store.mappings(), m_model.mappings()) << "the store's list after the edit";
        const auto stored = m_harness.preferences.data(core::MappingStore::userDefaultsKey);
        if (!stored) {
            // Nothing is written before the first edit that assigns the list.
            EXPECT_TRUE(m_model.mappings().empty()) << "a list that was never saved";
            return;
        }
        const auto decoded = model::decodeMappings(*stored);
        ASSERT_TRUE(decoded) << decoded.error;
        EXPECT_EQ(*decoded.mappings, m_model.mappings()) << "the saved list after the edit";
    }

    void start(bool trusted) {
        m_harness.session.setTrusted(trusted);
        const bool wasRunning = m_model.isRunning();
        EXPECT_EQ(m_harness.tapManager->start(), m_model.start(trusted));
        m_harness.session.setTrusted(true);
        if (!wasRunning && m_model.isRunning()) {
            m_headTap.reinstall(); // the new interception tap is at the head now; go before it
        }
        checkEngineState();
    }

    // The running state, the Caps Lock flags and what the stand-in stores.
    void checkEngineState() {
        EXPECT_EQ(m_harness.tapManager->isRunning(), m_model.isRunning());
        const CapsLockFlags flags{m_harness.store->isCapsLockHIDRemapped(),
                                  m_harness.store->isCapsLockDirectHID()};
        EXPECT_EQ(flags, m_model.flags()) << "Caps Lock flags (remapped, direct)";

        const sim::UserKeyMapping stored = m_harness.storedHidMapping();
        sim::UserKeyMapping expected;
        if (const auto destination = m_model.hidDestination()) {
            expected.push_back({hidCapsLockValue, *destination});
        }
        EXPECT_EQ(stored, expected) << "what the hidutil stand-in stores";
        if (!m_model.isRunning()) {
            EXPECT_TRUE(stored.empty()) << "a HID remapping in force while interception is off";
        }
        if (!m_model.isRefreshPending()) {
            checkDrainedAgreement(flags, stored);
        }
    }

    // Once the queue has drained while interception runs, the flags say what the stand-in holds,
    // and the preferences say what the flags say.
    void checkDrainedAgreement(const CapsLockFlags& flags, const sim::UserKeyMapping& stored) {
        const CapsLockFlags preferences{
            m_harness.preferences.boolean(core::MappingStore::hidRemapKey).value_or(false),
            m_harness.preferences.boolean(core::MappingStore::hidRemapTypeKey).value_or(false)};
        EXPECT_EQ(preferences, flags) << "stored Caps Lock flags";
        if (!m_model.isRunning()) {
            return; // stopping clears the HID layer and keeps the flags, by design
        }
        EXPECT_EQ(flags.remapped, !stored.empty());
        if (stored.empty()) {
            return;
        }
        const auto capsLock = m_harness.store->capsLockMapping();
        ASSERT_TRUE(capsLock.has_value()) << "a remapping installed without a Caps Lock mapping";
        const auto [destination, direct] =
            ReferenceModel::capsLockDestination(capsLock->targetAction);
        EXPECT_EQ(stored.front().destination, destination);
        EXPECT_EQ(flags.direct, direct);
    }

    // Lets every held key go, stops and drains: nothing may be left held or installed.
    void finish() {
        remember("finish: release everything, stop, settle");
        for (const int code : std::vector<int>(m_held)) {
            hardware({.kind = SoakAction::Kind::release, .code = code});
        }
        for (const int keyType : std::vector<int>(m_heldSystemKeys)) {
            hardware({.kind = SoakAction::Kind::releaseSystem, .code = keyType});
        }
        m_harness.tapManager->stop();
        m_model.stop();
        m_harness.settle();
        m_model.settle();
        checkEngineState();
        for (const std::string& line : m_harness.console.lines()) {
            EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
        }
    }

    void remember(std::string description) {
        m_history.push_back(std::move(description));
        if (m_history.size() > historyLength) {
            m_history.pop_front();
        }
    }

    void reportHistory(std::size_t step) const {
        std::cout << "Soak failed at step " << step << "; the last steps were:\n";
        for (const std::string& line : m_history) {
            std::cout << "  " << line << '\n';
        }
    }

    static constexpr std::size_t historyLength = 40;

    SoakStream m_stream;
    SoakStream::Initial m_initial;
    test::EngineHarness m_harness;
    ReferenceModel m_model;
    HeadTap m_headTap;
    std::vector<int> m_held;
    std::vector<int> m_heldSystemKeys;
    std::deque<std::string> m_history;
};

constexpr std::size_t defaultSteps = 3000;

std::size_t stepsOfARun() {
    return std::max<std::size_t>(defaultSteps, environmentNumber("VELMORA_SOAK_STEPS").value_or(0));
}

std::string currentTestFilter() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
}

void soak(std::uint64_t seed, const std::string& replay) {
    const std::size_t steps = stepsOfARun();
    std::cout << "Soak seed " << seed << ", " << steps << " steps (replay with " << replay << ")"
              << std::endl;
    SoakRun(seed).run(steps);
}

// The seeds every run covers, so that a run on a slow machine checks as much as one on a fast.
constexpr std::uint64_t fixedSeeds[] = {1, 42, 2024, 987654321};

class SoakFixedSeed : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SoakFixedSeed, EngineAgreesWithTheReferenceModel) {
    soak(GetParam(), currentTestFilter());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakFixedSeed, ::testing::ValuesIn(fixedSeeds),
                         [](const ::testing::TestParamInfo<std::uint64_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

// A fresh seed each run widens the ground over time; the printed seed replays a failure.
TEST(SoakTest, RandomSeedAgreesWithTheReferenceModel) {
    std::random_device random;
    const std::uint64_t seed =
        environmentNumber("VELMORA_SOAK_SEED").value_or(std::uint64_t{random()} << 32 | random());
    soak(seed, "VELMORA_SOAK_SEED=" + std::to_string(seed) + " " + currentTestFilter());
}

} // namespace
} // namespace velmora::soak

namespace velmora::platform {

void PrintTo(const KeyEventRecord& event, std::ostream* out) {
    *out << soak::describe(event, false);
}

} // namespace velmora::platform
