#include "platform/posix/IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::platform {
namespace {

TEST(IniTextTest, StoredValuesReadAsTheBytesTheyStandFor) {
    struct Case {
        std::string stored;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"  blanks around  ", "blanks around"},
        {R"("  quoted blanks  ")", "  quoted blanks  "},
        {"a, b", std::nullopt}, // a list, not one value
        {R"("a, b")", "a, b"},
        {"value ; a comment", "value"},
        {R"("kept ; inside")", "kept ; inside"},
        {R"(\x41\x42\x4a)", "ABJ"},
        {R"(\0\x1\x35)", std::string("\0\x01"
                                     "5",
                                     3)},
        {R"(\t\n\"\\)", "\t\n\"\\"},
        {R"(\x20ac)", "€"},
        {"Zürich ✓", "Zürich ✓"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(unescapedValue(c.stored), c.value);
    }
}

TEST(IniTextTest, EveryByteSequenceComesBackAsItWent) {
    const std::string samples[] = {
        "",
        "plain",
        " lead and trail ",
        "a, b; c = d",
        "\"quoted\" \\back\\",
        std::string("\0\x01\x7f\x80\xff", 5),
        "\x01"
        "5\x02"
        "a\x03"
        "F",
        "Zürich ✓",
    };
    for (const std::string& bytes : samples) {
        SCOPED_TRACE(bytes);
        const std::string stored = escapedValue(bytes);
        for (const char c : stored) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c); // printable ASCII only
        }
        EXPECT_EQ(unescapedValue(stored), bytes);
    }
}

TEST(IniTextTest, KeysAreEscapedOutsideTheirPlainCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Velmora.Mappings", "Velmora.Mappings"},
        {"Velmora.MappingsBackup.20270115T080000Z-2", "Velmora.MappingsBackup.20270115T080000Z-2"},
        {"weird key", "weird%20key"},
        {"a=b;c", "a%3Db%3Bc"},
    };
    for (const auto& [key, stored] : cases) {
        EXPECT_EQ(escapedKey(key), stored);
        EXPECT_EQ(unescapedKey(stored), key);
    }
    EXPECT_EQ(unescapedKey("  spaced  "), "spaced");
    EXPECT_EQ(unescapedKey("%U00fc"), "ü");
}

} // namespace
} // namespace velmora::platform
