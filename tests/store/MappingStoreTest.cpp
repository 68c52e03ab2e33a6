/*
 * Exercises the store that owns the mapping list: loading, editing, lookup, notification, the
 * saved Caps Lock flags and the backups of lists it could not decode. A store reads its
 * preferences when it is built, so tests seed them first and build afterwards, and building again
 * over the same preferences stands for another launch. An edit that finds its record tells the
 * observers, changes the list, writes it and queues a refresh on the dispatch. An undecodable list
 * is copied to a dated backup key before the first edit overwrites it, and pruning keeps the
 * newest three.
 */
#include "store/MappingStore.h"

#include "FakeClock.h"
#include "FakeProcessRunner.h"
#include "MappingNotation.h"
#include "RecordingConsole.h"
#include "TempDir.h"
#include "model/MappingJson.h"
#include "model/MatchingRule.h"
#include "platform/posix/IniPreferences.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

namespace velmora::core {
namespace {

using model::KeyCode;
using model::KeyMapping;

// The order of the members matters: hidUtil is built from the runner and console above it, and
// m_store comes last, so the store is destroyed before the objects it was built with.
class MappingStoreTest : public ::testing::Test {
protected:
    MappingStore& makeStore() {
        // emplace destroys the previous store before it builds the next one over the same
        // preferences, which plays a relaunch. A reference returned by an earlier makeStore()
        // dangles from then on.
        m_store.emplace(preferences, dispatch, hidUtil, console, clock);
        return *m_store;
    }
    std::string stored() const {
        return preferences.data(MappingStore::userDefaultsKey).value_or("<none>");
    }

    platform::MemoryPreferences preferences;
    platform::ManualDispatch dispatch;
    test::RecordingConsole console;
    // This is 2027-01-15T08:00:00Z, the source of the 20270115T080000Z in the backup keys expected
    // below.
    test::FakeClock clock{1'800'000'000};
    test::FakeProcessRunner runner;
    HIDUtil hidUtil{runner, console, "/usr/bin/hidutil"};

private:
    std::optional<MappingStore> m_store;
};

TEST_F(MappingStoreTest, FirstStartWritesNothingUntilTheFirstEdit) {
    MappingStore& store = makeStore();
    EXPECT_TRUE(store.isInitialized());
    EXPECT_TRUE(store.mappings().empty());
    EXPECT_FALSE(preferences.contains(MappingStore::userDefaultsKey));

    const KeyMapping added = test::mapping("a -> b");
    store.addMapping(added);
    // The dispatch has not been drained at this point, so the write happened inside addMapping
    // itself and not in the queued refresh.
    EXPECT_EQ(stored(), model::encodeMappings(std::vector{added}));
}

TEST_F(MappingStoreTest, UnreadableDocumentStaysStoredUntilTheFirstEdit) {
    // The JSON is well formed; it is the content that does not decode. The failure therefore comes
    // from the rules of the model and not from parsing.
    const std::string bad =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":{"_0":0}},)"
        R"("targetAction":{"key":{"_0":10}},"isEnabled":true}])";
    preferences.setData(MappingStore::userDefaultsKey, bad);
    MappingStore& store = makeStore();
    EXPECT_TRUE(store.mappings().empty());
    ASSERT_EQ(console.lines().size(), 2u); // the failure, then where its backup went
    EXPECT_EQ(console.lines()[0].rfind("Failed to decode mappings: ", 0), 0u);
    EXPECT_EQ(stored(), bad);

    store.addMapping(test::mapping("c -> d"));
    const auto reread = model::decodeMappings(stored());
    ASSERT_TRUE(reread);
    // One record: the edit replaces the unreadable text and does not try to merge with it.
    EXPECT_EQ(reread.mappings->size(), 1u);
}

// The keys are sorted as plain text, which matches their age only while the numbers after the time
// have one digit, since "-10" would come before "-9". The tests that use this helper stay below
// that.
std::vector<std::string> backupKeys(const platform::Preferences& preferences) {
    std::vector<std::string> keys;
    for (const std::string& key : preferences.keys()) {
        if (key.starts_with(MappingBackups::keyPrefix)) {
            keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An unknown case, say from a newer version: unreadable here, and the user's list all the same.
std::string unreadableDocument(int n) {
    // The number goes inside the unknown action, so each n gives a different text and a backup can
    // be traced to the launch that stored it.
    return R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":{"_0":0}},)"
           R"("targetAction":{"launch":{"_0":)" +
           std::to_string(n) + R"(}},"isEnabled":true}])";
}

TEST_F(MappingStoreTest, AnUnreadableDocumentIsKeptAtLoadAndReplacedByTheFirstEdit) {
    preferences.setData(MappingStore::userDefaultsKey, unreadableDocument(1));
    MappingStore& store = makeStore();
    const std::string key = "Velmora.MappingsBackup.20270115T080000Z";
    EXPECT_EQ(backupKeys(preferences), std::vector<std::string>{key});
    EXPECT_EQ(preferences.data(key), unreadableDocument(1));
    EXPECT_EQ(stored(), unreadableDocument(1)); // loading replaces nothing
    EXPECT_EQ(store.unreadableListBackup(), key);
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_TRUE(console.lines()[0].starts_with("Failed to decode mappings: "));
    EXPECT_EQ(console.lines()[1],
              "Kept the mappings that could not be decoded under the preference key " + key);
    console.clear();

    store.addMapping(test::mapping("c -> d"));
    // The first edit ends the state in which the stored list is the unreadable one, so the store
    // no longer names a backup. The backup itself stays in the preferences, as the next check
    // shows.
    EXPECT_EQ(store.unreadableListBackup(), std::nullopt);
    EXPECT_EQ(backupKeys(preferences), std::vector<std::string>{key});
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(model::decodeMappings(stored()).mappings->size(), 1u);
}

TEST_F(MappingStoreTest, TheSameUnreadableDocumentIsKeptOnce) {
    for (int launch = 0; launch < 4; ++launch) {
        clock.time += 86400;
        // Launch 0 stores document 7 and launches 1 to 3 store document 1, a day apart. With room
        // for three backups, a new copy at each launch would give 7, 1, 1, 1 and prune document 7.
        preferences.setData(MappingStore::userDefaultsKey, unreadableDocument(launch == 0 ? 7 : 1));
        const MappingStore& store = makeStore();
        // A backup is named even on the launches that made no new copy because the same text was
        // already kept.
        ASSERT_TRUE(store.unreadableListBackup().has_value());
    }
    // The first launch's different document is not pushed out by the same one three times.
    const std::vector<std::string> keys = backupKeys(preferences);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(preferences.data(keys[0]), unreadableDocument(7));
    EXPECT_EQ(preferences.data(keys[1]), unreadableDocument(1));
}

TEST_F(MappingStoreTest, OnlyTheNewestBackupsAreKept) {
    const double day = 86400;
    // Five launches with an unreadable document, the last two within the same second.
    const double times[] = {1'800'000'000, 1'800'000'000 + day, 1'800'000'000 + 2 * day,
                            1'800'000'000 + 3 * day, 1'800'000'000 + 3 * day};
    for (int launch = 0; launch < 5; ++launch) {
        clock.time = times[launch];
        preferences.setData(MappingStore::userDefaultsKey, unreadableDocument(launch));
        makeStore().addMapping(test::mapping("c -> d"));
    }
    // The backups of launches 0 and 1 have been pruned. Launch 4 falls in the same second as
    // launch 3, so its key gets "-2" instead of overwriting the other backup.
    const std::vector<std::string> expected = {"Velmora.MappingsBackup.20270117T080000Z",
                                               "Velmora.MappingsBackup.20270118T080000Z",
                                               "Velmora.MappingsBackup.20270118T080000Z-2"};
    ASSERT_EQ(backupKeys(preferences), expected);
    EXPECT_EQ(preferences.data(expected[0]), unreadableDocument(2));
    EXPECT_EQ(preferences.data(expected[1]), unreadableDocument(3));
    EXPECT_EQ(preferences.data(expected[2]), unreadableDocument(4));
}

TEST_F(MappingStoreTest, NoBackupOfADocumentThatWasReadOrOfNone) {
    struct Case {
        const char* name;
        std::function<void(platform::Preferences&)> stored;
    };
    const Case cases[] = {
        {"no document", [](platform::Preferences&) {}},
        {"a readable document",
         [](platform::Preferences& p) {
             p.setData(MappingStore::userDefaultsKey,
                       model::encodeMappings(std::vector{test::mapping("a -> b")}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has preferences of its own; with the fixture's, the list written by the first
        // case would be the starting document of the second.
        platform::MemoryPreferences fresh;
        c.stored(fresh);
        MappingStore store(fresh, dispatch, hidUtil, console, clock);
        // The edit belongs to the check: neither loading the list nor replacing it may leave a
        // backup.
        store.addMapping(test::mapping("c -> d"));
        EXPECT_TRUE(backupKeys(fresh).empty());
    }
}

// The list stored as a value of another type is still the user's list: the same line and the
// same backup as a document that does not decode.
TEST_F(MappingStoreTest, AValueOfAnotherTypeIsKeptLikeAnUnreadableDocument) {
    preferences.setBoolean(MappingStore::userDefaultsKey, true);
    MappingStore& store = makeStore();
    EXPECT_TRUE(store.mappings().empty());
    const std::string key = "Velmora.MappingsBackup.20270115T080000Z";
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "Failed to decode mappings: typeMismatch: Expected to decode data but found a "
                  "value of another type instead.",
                  "Kept the mappings that could not be decoded under the preference key " + key}));
    store.addMapping(test::mapping("c -> d"));
    EXPECT_EQ(backupKeys(preferences), std::vector<std::string>{key});
    // The boolean is kept as its text, so the backup can be read as data although the original
    // value could not.
    EXPECT_EQ(preferences.data(key), "true");
}

// The forms of a stored list in the preferences file that its reader does not take as data as
// written: each is kept at load, before the first edit can replace it, or read when it is the
// document.
TEST_F(MappingStoreTest, StoredListsInAnyFormOfTheFileAreReadOrKept) {
    const KeyMapping storedMapping = test::mapping("a -> b");
    const std::string document = model::encodeMappings(std::vector{storedMapping});
    std::string quoted; // the document as a quoted INI text
    // Inside a quoted INI value the double quotes of the JSON need a backslash, or the first of
    // them would end the value.
    for (const char c : document) {
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> kept; // none: the document is read
    };
    // The kept text is the value without the outer quotes and their escapes, and otherwise
    // untouched: the wrapper, the blank after the bracket and the lower-case type survive, so
    // nothing of the user's list is lost by tidying.
    const Case cases[] = {
        {"a quoted plain JSON text", "\"" + quoted + "\"", std::nullopt},
        {"an unquoted data value whose commas make it a list", "@ByteArray(" + document + ")",
         "@ByteArray(" + document + ")"},
        {"a blank inside the quotes", "\"@ByteArray(" + quoted + ") \"",
         "@ByteArray(" + document + ") "},
        {"a lower-case type", "\"@bytearray(" + quoted + ")\"", "@bytearray(" + document + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case leaves the backup key free, so the expected name has no
        // number after it.
        const test::TempDir folder;
        const auto file = folder / "prefs.ini";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the preferences open it.
        std::ofstream(file, std::ios::binary) << "[General]\nVelmora.Mappings=" << c.line << "\n";
        test::RecordingConsole lines;
        platform::IniPreferences ini(file, lines);
        MappingStore store(ini, dispatch, hidUtil, lines, clock);
        if (!c.kept) {
            EXPECT_EQ(store.mappings(), std::vector{storedMapping});
            EXPECT_TRUE(lines.lines().empty());
            continue;
        }
        EXPECT_TRUE(store.mappings().empty());
        const std::string key = "Velmora.MappingsBackup.20270115T080000Z";
        ASSERT_EQ(lines.lines().size(), 2U);
        EXPECT_TRUE(lines.lines()[0].starts_with("Failed to decode mappings: "));
        EXPECT_TRUE(lines.lines()[1].ends_with(key));
        store.addMapping(test::mapping("c -> d"));
        // A second reader opens the file again, so this proves that the backup is on disk,
        // survived the edit and reads back exactly as kept.
        EXPECT_EQ(platform::IniPreferences(file, lines).data(key), c.kept);
    }
}

// The clock was set back (or the preferences come from a snapshot): the backup just kept stays,
// takes a name after the newest, and the oldest of the others goes, in one write.
TEST(MappingBackupsTest, TheBackupJustKeptIsNeverPruned) {
    platform::MemoryPreferences preferences;
    test::FakeClock clock{1'800'000'000}; // 2027-01-15T08:00:00Z
    const std::vector<std::string> later = {"Velmora.MappingsBackup.20300101T000000Z",
                                            "Velmora.MappingsBackup.20300102T000000Z",
                                            "Velmora.MappingsBackup.20300102T000000Z-2"};
    for (const std::string& key : later) {
        // Each key holds its own name as its value, so none of these backups equals "the list" and
        // the rule of keeping the same document once does not step in.
        preferences.setData(key, key);
    }
    const int writesBefore = preferences.writeCount();
    MappingBackups backups(preferences, clock);
    const std::string kept = backups.keep("the list");
    // A key with the clock's 2027 time would sort before the three from 2030 and be the first to
    // be pruned. Taking the time of the newest key and its next number, -3 after -2, makes the new
    // backup the newest.
    EXPECT_EQ(kept, "Velmora.MappingsBackup.20300102T000000Z-3");
    EXPECT_EQ(preferences.data(kept), "the list");
    EXPECT_EQ(backupKeys(preferences), (std::vector<std::string>{later[1], later[2], kept}));
    // The backup is written before an old one is removed, so a stop between the two writes leaves
    // one backup too many and never one too few.
    EXPECT_EQ(preferences.writeCount() - writesBefore, 2); // the backup, then one prune

    clock.time += 1; // still years before the newest
    const std::string next = backups.keep("again");
    // The clock is still behind 2030, so the number goes on from -3 to -4. This time later[1] is
    // the oldest and goes.
    EXPECT_EQ(next, "Velmora.MappingsBackup.20300102T000000Z-4");
    EXPECT_EQ(backupKeys(preferences), (std::vector<std::string>{later[2], kept, next}));
}

TEST(MappingBackupsTest, NumbersPastNineKeepTheirOrder) {
    const std::string base = "Velmora.MappingsBackup.20270115T080000Z";
    // The first backup of a second has no number, so a bare key is older than the same key with
    // "-2".
    EXPECT_TRUE(MappingBackups::keptBefore(base, base + "-2"));
    // As text "-10" sorts before "-9". The numbers must be compared as numbers, or the tenth
    // backup of a second would count as older than the ninth and be pruned before it.
    EXPECT_TRUE(MappingBackups::keptBefore(base + "-9", base + "-10"));
    EXPECT_FALSE(MappingBackups::keptBefore(base + "-10", base + "-9"));
    // The time outranks the number: one second later wins over a "-10".
    EXPECT_TRUE(
        MappingBackups::keptBefore(base + "-10", "Velmora.MappingsBackup.20270115T080001Z"));
}

TEST(MappingBackupsTest, KeysNameTheUtcTimeAndSortAsItDoes) {
    struct Case {
        double time;
        std::string key;
    };
    // The fraction is cut, not rounded: 951782400.75 is still the first second of 29 February
    // 2000. Times before 1970 and NaN give the start of 1970, and 1e20 stops at the last second of
    // 9999. The year thus keeps its four digits, which sorting the keys as text depends on.
    const Case cases[] = {
        {0, "Velmora.MappingsBackup.19700101T000000Z"},
        {951782400.75, "Velmora.MappingsBackup.20000229T000000Z"},
        {1'800'086'399, "Velmora.MappingsBackup.20270116T075959Z"},
        {-5, "Velmora.MappingsBackup.19700101T000000Z"},
        {1e20, "Velmora.MappingsBackup.99991231T235959Z"},
        {std::numeric_limits<double>::quiet_NaN(), "Velmora.MappingsBackup.19700101T000000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MappingBackups::keyFor(c.time), c.key);
    }
}

TEST_F(MappingStoreTest, DuplicateRecordsAreKeptToggledFirstAndDeletedTogether) {
    MappingStore& store = makeStore();
    const KeyMapping twice = test::mapping("a -> b");
    store.addMapping(twice);
    store.addMapping(twice);
    ASSERT_EQ(store.mappings().size(), 2u);
    EXPECT_EQ(store.mappings()[0], store.mappings()[1]);

    // Both records have the same id. A toggle stops at the first match, while the delete below
    // removes every match.
    store.toggleMapping(twice.id);
    EXPECT_FALSE(store.mappings()[0].isEnabled);
    EXPECT_TRUE(store.mappings()[1].isEnabled);

    store.deleteMapping(twice.id);
    EXPECT_TRUE(store.mappings().empty());
}

TEST_F(MappingStoreTest, EditsOfUnknownIds) {
    MappingStore& store = makeStore();
    store.addMapping(test::mapping("a -> b"));
    // This runs the refresh queued by the add, so the pending counts below start from zero.
    dispatch.drainAll();
    int notifications = 0;
    auto subscription = store.observe([&] { ++notifications; });
    const int writes = preferences.writeCount();

    // Updates match by id and not by source key: this record also maps a, but its id is not in the
    // list, so nothing changes.
    store.updateMapping(test::mapping("a -> c"));
    store.toggleMapping(model::Uuid::random());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(preferences.writeCount(), writes);
    EXPECT_EQ(dispatch.pendingBackground(), 0u);

    // A delete assigns the list back in every case: notified, written, refreshed.
    store.deleteMapping(model::Uuid::random());
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(preferences.writeCount(), writes + 1);
    EXPECT_EQ(dispatch.pendingBackground(), 1u);
    EXPECT_EQ(store.mappings().size(), 1u);
}

TEST_F(MappingStoreTest, UpdateReplacesTheWholeRecordInPlace) {
    MappingStore& store = makeStore();
    store.setMappings(test::mappings({"a -> b", "c -> d", "e -> f"}));
    // The copy keeps its id, which is what updateMapping looks for, and the record must stay at
    // index 1 because order decides which mapping answers.
    KeyMapping edited = store.mappings()[1];
    edited.targetAction = model::TargetAction::block();
    edited.isEnabled = false;
    store.updateMapping(edited);
    EXPECT_EQ(store.mappings()[1], edited);
    EXPECT_EQ(store.mappings().size(), 3u);
}

TEST_F(MappingStoreTest, ObserversAreToldBeforeTheListChanges) {
    MappingStore& store = makeStore();
    std::vector<std::size_t> sizes;
    auto subscription = store.observe([&] { sizes.push_back(store.mappings().size()); });
    store.addMapping(test::mapping("a -> b"));
    store.addMapping(test::mapping("a -> c"));
    // Reading the list inside a callback gives the old one: 0 records during the first add and 1
    // during the second. A listener that needs the new list has to read it after the edit has
    // returned.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1}));
}

TEST_F(MappingStoreTest, ReorderingDecidesWhichMappingAnswers) {
    MappingStore& store = makeStore();
    store.setMappings(test::mappings({"a -> b", "a -> c"}));
    EXPECT_EQ(store.mappingForKey(KeyCode::a)->targetAction, model::TargetAction::key(KeyCode::b));
    auto moved = store.mappings();
    // With two entries, rotating by one swaps them, so a -> c now comes first and wins.
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    store.setMappings(moved);
    EXPECT_EQ(store.mappingForKey(KeyCode::a)->targetAction, model::TargetAction::key(KeyCode::c));
}

TEST_F(MappingStoreTest, ActiveMappingsAreTheEnabledOnesInOrder) {
    MappingStore& store = makeStore();
    store.setMappings(test::mappings({"a -> b off", "c -> d off"}));
    EXPECT_TRUE(store.activeMappings().empty());
    EXPECT_EQ(store.activeCount(), 0u);
    store.setMappings(test::mappings({"a -> b", "c -> d off", "sys.mute -> e"}));
    // The disabled middle entry is left out, so the mute mapping moves from index 2 in the list to
    // index 1 here.
    ASSERT_EQ(store.activeMappings().size(), 2u);
    EXPECT_EQ(store.activeMappings()[1].sourceKey,
              model::SourceKey::system(model::SystemKeyID::mute));
}

// The index must answer exactly as the matching rule does, for any list.
TEST_F(MappingStoreTest, LookupsAgreeWithTheMatchingRule) {
    MappingStore& store = makeStore();
    // The seed is fixed and the draws use % instead of a library distribution, so each run builds
    // the same lists and a failure can be repeated.
    std::mt19937 random(20261218);
    const auto keys = model::allKeyCodes();
    const auto systemKeys = model::allSystemKeys();
    for (int round = 0; round < 50; ++round) {
        std::vector<KeyMapping> list;
        // Up to 39 records share at most nine sources, six regular and three system keys. Long
        // lists therefore hold several records for one source, some of them disabled, which is
        // where picking the first enabled one matters.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            KeyMapping m = test::mapping("a -> b");
            m.sourceKey = random() % 4 == 0 ? model::SourceKey::system(systemKeys[random() % 3])
                                            : model::SourceKey::regular(keys[random() % 6]);
            // The target is drawn from all keys, so records with the same source mostly differ and
            // an answer from the wrong one shows up.
            m.targetAction = model::TargetAction::key(keys[random() % keys.size()]);
            m.isEnabled = random() % 3 != 0;
            list.push_back(m);
        }
        store.setMappings(list);
        // All keys are asked for, not just the six used as sources, so an answer for a key without
        // a mapping is caught as well.
        for (const KeyCode key : keys) {
            const KeyMapping* expected =
                model::firstEnabledMatch(list, model::SourceKey::regular(key));
            // The rule returns a pointer into the list, or null for no match; it is turned into an
            // optional copy to compare with the store's answer.
            EXPECT_EQ(store.mappingForKey(key), expected ? std::optional(*expected) : std::nullopt);
        }
        for (const auto key : systemKeys) {
            const KeyMapping* expected =
                model::firstEnabledMatch(list, model::SourceKey::system(key));
            EXPECT_EQ(store.mappingForSystemKey(key),
                      expected ? std::optional(*expected) : std::nullopt);
        }
    }
}

TEST_F(MappingStoreTest, StoredCapsLockStateIsReadAtStart) {
    // The flags and the list must be stored before makeStore(), because the store reads them while
    // it is being built.
    preferences.setBoolean(MappingStore::hidRemapKey, true);
    preferences.setBoolean(MappingStore::hidRemapTypeKey, false);
    preferences.setData(MappingStore::userDefaultsKey,
                        model::encodeMappings(test::mappings({"capsLock -> cmd+c"})));
    MappingStore& store = makeStore();
    EXPECT_TRUE(store.isCapsLockHIDRemapped());
    EXPECT_FALSE(store.isCapsLockDirectHID());
    // A mapping is returned here only while the state is (true, false). Once the remapping is
    // direct, the keyboard sends the target itself and there is no F18 press to translate.
    ASSERT_TRUE(store.f18IntermediateMapping());
    store.setCapsLockHIDState(true, true);
    EXPECT_FALSE(store.f18IntermediateMapping());
    // The setter has to write the new state through to the preferences, or the next launch would
    // start from the old one.
    EXPECT_EQ(preferences.boolean(MappingStore::hidRemapTypeKey), true);
}

} // namespace
} // namespace velmora::core
