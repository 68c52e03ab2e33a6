#include "model/MappingJson.h"

#include "MappingNotation.h"

#include <gtest/gtest.h>

namespace velmora::model {
namespace {

constexpr const char* escapeId = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";

// One stored element with its id and enabled flag, and the given source and target members.
std::string element(const std::string& source, const std::string& target) {
    return std::string(R"({"id":")") + escapeId + R"(","sourceKey":)" + source +
           R"(,"targetAction":)" + target + R"(,"isEnabled":true})";
}

TEST(MappingJsonTest, WritesTheCompactStoredForm) {
    const KeyMapping capsToEscape{*Uuid::fromString(escapeId),
                                  SourceKey::regular(KeyCode::capsLock),
                                  TargetAction::key(KeyCode::escape), true};
    const KeyMapping playPause{
        *Uuid::fromString(escapeId), SourceKey::system(SystemKeyID::playPause),
        TargetAction::combination(KeyCode::p, {.command = true, .shift = true}), false};
    const KeyMapping blocked{*Uuid::fromString(escapeId), SourceKey::regular(KeyCode::a),
                             TargetAction::block(), true};
    const std::vector<KeyMapping> list{capsToEscape, playPause, blocked};
    EXPECT_EQ(
        encodeMappings(list),
        std::string("[") +
            R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":{"_0":57}},)"
            R"("targetAction":{"key":{"_0":53}},"isEnabled":true},)"
            R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"system":{"_0":16}},)"
            R"("targetAction":{"combination":{"_0":35,"_1":{"command":true,"option":false,)"
            R"("control":false,"shift":true}}},"isEnabled":false},)"
            R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","sourceKey":{"regular":{"_0":0}},)"
            R"("targetAction":{"block":{}},"isEnabled":true}])");
    EXPECT_EQ(encodeMappings({}), "[]");
}

TEST(MappingJsonTest, RoundTripKeepsEveryRecordAndTheOrder) {
    const auto list =
        test::mappings({"capsLock -> cmd+shift+k", "sys.mute -> block", "a -> b off", "a -> c",
                        "sys.launchpad -> none+f13", "rightCommand -> f13"});
    const auto decoded = decodeMappings(encodeMappings(list));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.mappings, list);
}

TEST(MappingJsonTest, ReadsAnyMemberOrderAndIgnoresUnknownMembers) {
    const std::string document =
        std::string(R"([{"isEnabled":false,"note":"x","targetAction":{"block":{},"note":1},)") +
        R"("sourceKey":{"extra":true,"regular":{"_0":57,"_9":1}},"id":"6f9619ff-8b86-d011-b42d-00cf4fc964ff"}])";
    const auto decoded = decodeMappings(document);
    ASSERT_TRUE(decoded) << decoded.error;
    ASSERT_EQ(decoded.mappings->size(), 1u);
    const KeyMapping& read = decoded.mappings->front();
    EXPECT_EQ(read.sourceKey, SourceKey::regular(KeyCode::capsLock));
    EXPECT_TRUE(read.targetAction.isBlock());
    EXPECT_FALSE(read.isEnabled);
    EXPECT_EQ(read.id.toString(), escapeId);
}

TEST(MappingJsonTest, EveryRejectionMakesTheWholeDocumentUnreadable) {
    const std::string good = element(R"({"regular":{"_0":0}})", R"({"key":{"_0":11}})");
    const std::string wrongCount = "Invalid number of keys found, expected one.";
    struct Case {
        std::string document;
        std::string errorContains;
    };
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {"{}", "array"},
        {"[1]", "keyed container"},
        {R"([{"sourceKey":{"regular":{"_0":0}},"targetAction":{"block":{}},"isEnabled":true}])",
         "\"id\""},
        {R"([{"id":"nope","sourceKey":{"regular":{"_0":0}},"targetAction":{"block":{}},"isEnabled":true}])",
         "UUID"},
        {R"([{"id":7,"sourceKey":{"regular":{"_0":0}},"targetAction":{"block":{}},"isEnabled":true}])",
         "String"},
        {std::string(R"([{"id":")") + escapeId +
             R"(","sourceKey":{"regular":{"_0":0}},"targetAction":{"block":{}},"isEnabled":1}])",
         "Bool"},
        {"[" + element(R"({"regular":{"_0":57},"system":{"_0":0}})", R"({"block":{}})") + "]",
         wrongCount},
        {"[" + element(R"({"other":{"_0":57}})", R"({"block":{}})") + "]", wrongCount},
        {"[" + element(R"({"regular":{"_0":0}})", "{}") + "]", wrongCount},
        {"[" + element(R"({"regular":{"_0":0}})", R"({"block":{},"key":{"_0":1}})") + "]",
         wrongCount},
        {"[" + element(R"({"regular":{"_0":0}})", R"({"block":true})") + "]", "keyed container"},
        {"[" + element(R"({"regular":5})", R"({"block":{}})") + "]", "keyed container"},
        {"[" + element(R"({"regular":{}})", R"({"block":{}})") + "]", "\"_0\""},
        {"[" + element(R"({"regular":{"_0":0}})", R"({"combination":{"_0":1}})") + "]", "\"_1\""},
        {"[" + element(R"({"regular":{"_0":0}})", R"({"key":{"_0":10}})") + "]",
         "invalid Int value 10"},
        {"[" + element(R"({"system":{"_0":8}})", R"({"block":{}})") + "]", "invalid Int value 8"},
        {"[" + element(R"({"regular":{"_0":"57"}})", R"({"block":{}})") + "]", "Int"},
        {"[" + element(R"({"regular":{"_0":0.5}})", R"({"block":{}})") + "]", "Int"},
        {"[" +
             element(
                 R"({"regular":{"_0":0}})",
                 R"({"combination":{"_0":1,"_1":{"command":true,"option":true,"control":true}}})") +
             "]",
         "\"shift\""},
        {"[" + good + "," + element(R"({"regular":{"_0":0}})", R"({"key":{"_0":180}})") + "]",
         "[1]"},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeMappings(c.document);
        EXPECT_FALSE(decoded) << c.document;
        EXPECT_NE(decoded.error.find(c.errorContains), std::string::npos)
            << c.document << "\n  error: " << decoded.error;
    }
    EXPECT_TRUE(decodeMappings("[" + good + "]"));
}

TEST(MappingJsonTest, WrongCaseCountIsATypeMismatch) {
    const auto decoded = decodeMappings("[" + element(R"({"regular":{"_0":0}})", "{}") + "]");
    EXPECT_EQ(decoded.error.rfind("typeMismatch: ", 0), 0u) << decoded.error;
    EXPECT_NE(decoded.error.find("[0].targetAction"), std::string::npos) << decoded.error;
}

TEST(MappingJsonTest, EmptyArrayIsAnEmptyList) {
    const auto decoded = decodeMappings(" [ ] ");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded.mappings->empty());
}

} // namespace
} // namespace velmora::model
