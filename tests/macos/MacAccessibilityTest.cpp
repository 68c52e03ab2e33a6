// The Accessibility trust check passes the prompt option as asked and answers what the system
// says, whatever the prompt does later.
#include "platform/macos/MacAccessibility.h"

#include "MacFixture.h"

namespace velmora::test {
namespace {

using fakemac::world;

class MacAccessibilityTest : public MacFixture {};

TEST_F(MacAccessibilityTest, PromptOptionIsPassedAsAskedAndTheAnswerIsTheSystems) {
    struct Case {
        bool prompt;
        bool trusted;
    };
    platform::mac::MacAccessibility accessibility;
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "prompt " << c.prompt << ", trusted " << c.trusted);
        world().trustChecks.clear();
        world().trusted = c.trusted;

        EXPECT_EQ(accessibility.isProcessTrusted(c.prompt), c.trusted);
        EXPECT_EQ(world().trustChecks, std::vector<std::optional<bool>>{c.prompt});
    }
}

} // namespace
} // namespace velmora::test
