// The one description of a target action: what the row draws as keycaps, the list's text and
// the debugger's name of it.
#include "model/ActionDescription.h"

#include <gtest/gtest.h>

namespace velmora::model {
namespace {

TEST(ActionDescriptionTest, KeycapsTextAndNameOfEveryCase) {
    const Modifiers all{.command = true, .option = true, .control = true, .shift = true};
    struct Case {
        const char* name;
        TargetAction action;
        std::vector<std::string_view> keycaps;
        std::string symbols;
        std::string spoken;
    };
    const Case cases[] = {
        {"block", TargetAction::block(), {}, "Block", "Block"},
        {"key", TargetAction::key(KeyCode::escape), {"⎋"}, "⎋", "Escape"},
        {"combination",
         TargetAction::combination(KeyCode::k, {.command = true, .shift = true}),
         {"⇧", "⌘", "K"},
         "⇧⌘K",
         "⇧⌘K"},
        {"every modifier in its fixed order",
         TargetAction::combination(KeyCode::a, all),
         {"⌃", "⌥", "⇧", "⌘", "A"},
         "⌃⌥⇧⌘A",
         "⌃⌥⇧⌘A"},
        {"a combination of no modifier reads as its key",
         TargetAction::combination(KeyCode::escape, {}),
         {"⎋"},
         "⎋",
         "Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionDescription description = describe(c.action);
        EXPECT_EQ(description.blocks, c.action.isBlock());
        EXPECT_EQ(description.keycaps, c.keycaps);
        EXPECT_EQ(description.symbols(), c.symbols);
        EXPECT_EQ(description.name(), c.spoken);
    }
}

} // namespace
} // namespace velmora::model
