#include "update/ReadableText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::core {
namespace {

TEST(ReadableExcerpt, KeepsTextWithinTheLimitsAndCutsTheRestWithAnEllipsis) {
    struct Case {
        const char* name;
        std::string text;
        std::string excerpt;
    };
    // Ten characters and three lines at most.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Faster", "Faster"},
        {"exactly ten characters", "0123456789", "0123456789"},
        {"one character more", "0123456789A", "0123456789…"},
        {"three lines", "a\nb\nc", "a\nb\nc"},
        {"a fourth line", "a\nb\nc\nd", "a\nb\nc…"},
        {"blank lines before the cut", "a\nb\n\n\nd", "a\nb…"},
        {"a blank before the cut", "012345678 abc", "012345678…"},
        {"two-byte characters are whole", "ééééééééééé", "éééééééééé…"},
        {"three-byte characters are whole", "✓✓✓✓✓✓✓✓✓✓✓✓", "✓✓✓✓✓✓✓✓✓✓…"},
        {"four-byte characters are whole", "🔇🔇🔇🔇🔇🔇🔇🔇🔇🔇🔇", "🔇🔇🔇🔇🔇🔇🔇🔇🔇🔇…"},
        {"markup is only text", "<b>9</b>.0 and more", "<b>9</b>.0…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableExcerpt(c.text, 10, 3), c.excerpt);
    }
}

TEST(ReadableExcerpt, AHugeTextComesBackShort) {
    const std::string megabyte(1 << 20, 'x');
    const std::string lines(1 << 20, '\n');
    EXPECT_EQ(readableExcerpt(megabyte, 1000, 15), std::string(1000, 'x') + "…");
    EXPECT_EQ(readableExcerpt("notes" + lines, 1000, 15), "notes…");
}

TEST(BidiControls, EveryDirectionControlGoesAndNothingElse) {
    const char* const controls[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                                    "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u061C"};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        EXPECT_EQ(withoutBidiControls(std::string("Velmora ") + control + "9.0" + control),
                  "Velmora 9.0");
    }
    // Their neighbours in the tables stay: the joiners, the line separator, Arabic text.
    const std::string kept = "a\u200Db\u2028c\u2065\u206A\u0627\u061Bd é✓🔇";
    EXPECT_EQ(withoutBidiControls(kept), kept);
}

} // namespace
} // namespace velmora::core
