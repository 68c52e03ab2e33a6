// UTF-8 text to and from Core Foundation strings.
#include "platform/macos/CFText.h"

#include "MacFixture.h"

namespace velmora::test {
namespace {

using platform::mac::makeString;
using platform::mac::utf8;

class CFTextTest : public MacFixture {};

TEST_F(CFTextTest, TextRoundTripsWhateverItsCharacters) {
    for (const std::string text :
         {"", "com.user.Velmora.OpenConfig", "→ Caps Lock ⚡ ⇧⌘K", "emoji 🎹 takes two units"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(utf8(makeString(text).get()), text);
    }
}

TEST_F(CFTextTest, NullOrAnotherTypeHasNoText) {
    CFTypeRef number = fakemac::makeValue(1.5);

    EXPECT_EQ(utf8(nullptr), std::nullopt);
    EXPECT_EQ(utf8(number), std::nullopt);
    CFRelease(number);
}

} // namespace
} // namespace velmora::test
