// The numbers the native alert speaks in.
#include "platform/macos/AlertCodes.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using platform::Alert;
using platform::mac::alertStyleValue;
using platform::mac::buttonIndex;

TEST(AlertCodesTest, StylesAreAppKitsNumbers) {
    EXPECT_EQ(alertStyleValue(Alert::Style::warning), 0);
    EXPECT_EQ(alertStyleValue(Alert::Style::informational), 1);
    EXPECT_EQ(alertStyleValue(Alert::Style::critical), 2);
}

TEST(AlertCodesTest, ResponseNamesTheButtonCountingFromTheFirstButtonReturn) {
    struct Case {
        long response;
        std::size_t buttons;
        std::size_t index;
    };
    const Case cases[] = {
        {1000, 2, 0},                // "Open System Settings", "Download"
        {1001, 2, 1},                // "Later"
        {1002, 3, 2},  {1002, 2, 1}, // past the buttons: the last one
        {-1000, 2, 1},               // stopped: the last one, which changes nothing
        {999, 1, 0},   {1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.response << " of " << c.buttons);
        EXPECT_EQ(buttonIndex(c.response, c.buttons), c.index);
    }
}

} // namespace
} // namespace velmora::test
