// Preferences on CFPreferences in Velmora's domain, with the keys as given.
#include "MacFixture.h"
#include "RecordingConsole.h"
#include "platform/macos/CFPreferencesStore.h"

#include <algorithm>
#include <optional>

namespace velmora::test {
namespace {

using fakemac::world;

constexpr const char* domain = "com.user.Velmora";

class PreferencesTest : public MacFixture {
protected:
    void SetUp() override {
        MacFixture::SetUp();
        store.emplace(domain, console);
    }
    void releaseAdapters() override { store.reset(); }

    CFTypeRef stored(const std::string& key) const {
        const auto& values = world().preferences[domain];
        const auto found = values.find(key);
        return found == values.end() ? nullptr : found->second;
    }
    void plant(const std::string& key, CFTypeRef value) {
        fakemac::setPreference(domain, key, value);
        CFRelease(value);
    }

    RecordingConsole console;
    std::optional<platform::mac::CFPreferencesStore> store;
};

TEST_F(PreferencesTest, DataRoundTripsAsADataValueUnderTheKeyAsGiven) {
    constexpr char bytes[] = "[{\"id\":\"A\"}]\0\xff\x80 end";
    const std::string document(bytes, sizeof bytes - 1);

    store->setData("Velmora.Mappings", document);

    EXPECT_EQ(fakemac::bytes(stored("Velmora.Mappings")), document);
    EXPECT_EQ(store->data("Velmora.Mappings"), document);
}

TEST_F(PreferencesTest, BooleansRoundTripAsBooleanValues) {
    for (const bool value : {true, false}) {
        SCOPED_TRACE(value);
        store->setBoolean("Velmora.CapsLockHIDRemapped", value);

        EXPECT_EQ(fakemac::boolean(stored("Velmora.CapsLockHIDRemapped")), value);
        EXPECT_EQ(store->boolean("Velmora.CapsLockHIDRemapped"), value);
    }
}

TEST_F(PreferencesTest, NumbersRoundTripAsDoubles) {
    for (const double value : {0.0, 1718000000.25, -3.5}) {
        SCOPED_TRACE(value);
        store->setNumber("Velmora.LastUpdateCheck", value);

        EXPECT_EQ(fakemac::number(stored("Velmora.LastUpdateCheck")), value);
        EXPECT_EQ(store->number("Velmora.LastUpdateCheck"), value);
    }
}

TEST_F(PreferencesTest, MissingKeyReadsAsAbsentForEveryType) {
    EXPECT_EQ(store->data("Velmora.Mappings"), std::nullopt);
    EXPECT_EQ(store->boolean("Velmora.ShowMenuIcon"), std::nullopt);
    EXPECT_EQ(store->number("Velmora.LastUpdateCheck"), std::nullopt);
}

TEST_F(PreferencesTest, ValueOfAnotherTypeReadsAsAbsent) {
    plant("Velmora.ShowMenuIcon", fakemac::makeValue(std::string("maybe")));
    plant("Velmora.Mappings", fakemac::makeValue(true));
    plant("Velmora.LastUpdateCheck", fakemac::makeData("1718000000"));

    EXPECT_EQ(store->boolean("Velmora.ShowMenuIcon"), std::nullopt);
    EXPECT_EQ(store->data("Velmora.Mappings"), std::nullopt);
    EXPECT_EQ(store->number("Velmora.LastUpdateCheck"), std::nullopt);
}

// `defaults write com.user.Velmora Velmora.ShowMenuIcon -int 0` (or -string NO) hides the icon:
// a boolean reads as CFPreferencesGetAppBooleanValue reads it.
TEST_F(PreferencesTest, BooleanWrittenAsANumberOrAWordReadsAsTheSystemReadsIt) {
    struct Case {
        fakemac::Value stored;
        std::optional<bool> read;
    };
    const Case cases[] = {
        {std::int64_t{0}, false},
        {std::int64_t{1}, true},
        {std::int64_t{-2}, true},
        {0.0, false},
        {0.5, false},
        {2.0, true},
        {std::string("NO"), false},
        {std::string("no"), false},
        {std::string("false"), false},
        {std::string("YES"), true},
        {std::string("True"), true},
        {std::string("1"), std::nullopt},
        {std::string(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        plant("Velmora.ShowMenuIcon", fakemac::makeValue(c.stored));

        EXPECT_EQ(store->boolean("Velmora.ShowMenuIcon"), c.read);
    }
}

// `defaults write com.user.Velmora Velmora.LastUpdateCheck -int 5` stores an integer.
TEST_F(PreferencesTest, IntegerWrittenByAnotherToolReadsAsItsNumber) {
    plant("Velmora.LastUpdateCheck", fakemac::makeValue(std::int64_t{5}));

    EXPECT_EQ(store->number("Velmora.LastUpdateCheck"), 5.0);
}

TEST_F(PreferencesTest, EveryWriteIsSynchronisedAndObserversSeeTheNewValue) {
    std::vector<std::optional<bool>> seen;
    const auto subscription =
        store->observe([&] { seen.push_back(store->boolean("Velmora.ShowMenuIcon")); });

    store->setBoolean("Velmora.ShowMenuIcon", false);
    store->setNumber("Velmora.LastUpdateCheck", 1);

    EXPECT_EQ(seen, (std::vector<std::optional<bool>>{false, false}));
    EXPECT_EQ(world().synchronized, (std::vector<std::string>{domain, domain}));
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(PreferencesTest, WriteThatCannotBeSavedSaysSo) {
    world().synchronizeFails = true;

    store->setData("Velmora.Mappings", "[]");

    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"Preferences: Failed to save Velmora.Mappings"});
}

// The keys are listed from where the app values are written, and a removed key is gone for good
// (the backups of an unreadable list are trimmed this way).
TEST_F(PreferencesTest, KeysAreListedAndARemovedKeyIsGone) {
    EXPECT_TRUE(store->keys().empty());
    store->setData("Velmora.MappingsBackup.2026-12-18T20:00:00Z", "{");
    store->setBoolean("Velmora.ShowMenuIcon", true);
    int notified = 0;
    const auto subscription = store->observe([&] { ++notified; });

    auto keys = store->keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Velmora.MappingsBackup.2026-12-18T20:00:00Z",
                                              "Velmora.ShowMenuIcon"}));

    store->remove("Velmora.MappingsBackup.2026-12-18T20:00:00Z");
    EXPECT_EQ(stored("Velmora.MappingsBackup.2026-12-18T20:00:00Z"), nullptr);
    EXPECT_EQ(store->keys(), std::vector<std::string>{"Velmora.ShowMenuIcon"});
    EXPECT_EQ(notified, 1);
}

} // namespace
} // namespace velmora::test
