#include "capture/KeyPicker.h"

#include "model/KeyCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::core {
namespace {

using model::KeyCode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<KeyCode> listOf(std::span<const KeyCode> keys) {
    return {keys.begin(), keys.end()};
}

TEST(KeyPickerCategoryTest, TitlesCountsAndOrder) {
    struct Expected {
        const char* title;
        std::size_t count;
    };
    const std::vector<Expected> expected = {
        {"Letters", 26}, {"Numbers", 10},   {"F-Keys", 20}, {"Modifiers", 10},
        {"Special", 17}, {"Navigation", 8}, {"Numpad", 18}, {"Media & System", 5}};
    const auto categories = allKeyCategories();
    ASSERT_EQ(categories.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(title(categories[i]), expected[i].title);
        EXPECT_EQ(keys(categories[i]).size(), expected[i].count);
        EXPECT_EQ(keyCategoryFromTitle(expected[i].title), categories[i]);
    }
    EXPECT_EQ(keyCategoryFromTitle("letters"), std::nullopt);
    EXPECT_EQ(keyCategoryFromTitle("Media"), std::nullopt);
}

TEST(KeyPickerCategoryTest, EveryKeyBelongsToExactlyOneCategory) {
    std::map<KeyCode, int> seen;
    for (const KeyCategory category : allKeyCategories()) {
        for (const KeyCode key : keys(category)) {
            ++seen[key];
        }
    }
    EXPECT_EQ(seen.size(), model::keyCodeCount);
    for (const KeyCode key : model::allKeyCodes()) {
        EXPECT_EQ(seen[key], 1) << model::caseName(key);
    }
}

TEST(KeyPickerCategoryTest, DisplayOrderDiffersFromTheCatalogueWhereItShould) {
    const auto letters = listOf(keys(KeyCategory::letters));
    EXPECT_THAT(std::vector(letters.begin(), letters.begin() + 4),
                ElementsAre(KeyCode::a, KeyCode::b, KeyCode::c, KeyCode::d));
    EXPECT_EQ(letters.back(), KeyCode::z);
    EXPECT_THAT(listOf(keys(KeyCategory::navigation)),
                ElementsAre(KeyCode::leftArrow, KeyCode::rightArrow, KeyCode::upArrow,
                            KeyCode::downArrow, KeyCode::home, KeyCode::end, KeyCode::pageUp,
                            KeyCode::pageDown));
    const auto numpad = listOf(keys(KeyCategory::numpad));
    EXPECT_THAT(std::vector(numpad.begin() + 9, numpad.end()),
                ElementsAre(KeyCode::keypad9, KeyCode::keypadDecimal, KeyCode::keypadMultiply,
                            KeyCode::keypadPlus, KeyCode::keypadMinus, KeyCode::keypadDivide,
                            KeyCode::keypadEnter, KeyCode::keypadEquals, KeyCode::keypadClear));
    EXPECT_THAT(listOf(keys(KeyCategory::media)),
                ElementsAre(KeyCode::globe, KeyCode::launchpad, KeyCode::dictation,
                            KeyCode::doNotDisturb, KeyCode::missionControl));
    EXPECT_EQ(keys(KeyCategory::numbers).back(), KeyCode::zero);
    EXPECT_EQ(keys(KeyCategory::fKeys)[19], KeyCode::f20);
}

struct SearchCase {
    const char* name;
    const char* text;
    std::vector<KeyCode> expected;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class KeyPickerSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(KeyPickerSearchTest, FindsNamesAndGlyphsInCatalogueOrder) {
    EXPECT_THAT(filteredKeys(GetParam().text), ElementsAreArray(GetParam().expected));
}

using K = KeyCode;
INSTANTIATE_TEST_SUITE_P(
    KeyPickerSearches, KeyPickerSearchTest,
    ::testing::Values(SearchCase{"F1",
                                 "f1",
                                 {K::f1, K::f10, K::f11, K::f12, K::f13, K::f14, K::f15, K::f16,
                                  K::f17, K::f18, K::f19}},
                      SearchCase{"UpperCase", "SHIFT", {K::leftShift, K::rightShift}},
                      SearchCase{"CommandGlyph", "⌘", {K::leftCommand, K::rightCommand}},
                      SearchCase{"ShiftGlyph", "⇧", {K::leftShift, K::rightShift}},
                      SearchCase{"ArrowGlyph", "←", {K::leftArrow}},
                      SearchCase{
                          "SingleSpace",
                          " ",
                          {K::capsLock,      K::forwardDelete,  K::pageUp,      K::pageDown,
                           K::doNotDisturb,  K::missionControl, K::leftShift,   K::rightShift,
                           K::leftControl,   K::rightControl,   K::leftOption,  K::rightOption,
                           K::leftCommand,   K::rightCommand,   K::keypad0,     K::keypad1,
                           K::keypad2,       K::keypad3,        K::keypad4,     K::keypad5,
                           K::keypad6,       K::keypad7,        K::keypad8,     K::keypad9,
                           K::keypadDecimal, K::keypadMultiply, K::keypadPlus,  K::keypadClear,
                           K::keypadDivide,  K::keypadEnter,    K::keypadMinus, K::keypadEquals}},
                      SearchCase{"SpacesCount", "page  up", {}},
                      SearchCase{"NoMatch", "xyzzy", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyPickerSearchTest, EmptyTextMatchesEveryKey) {
    EXPECT_THAT(filteredKeys(""), ElementsAreArray(model::allKeyCodes()));
}

TEST(KeyPickerTest, StartsOnLettersAndReturnsToTheSelectedCategoryAfterASearch) {
    KeyPicker picker(false);
    EXPECT_EQ(picker.selectedCategory(), KeyCategory::letters);
    EXPECT_FALSE(picker.isSearching());
    EXPECT_THAT(picker.shownKeys(), ElementsAreArray(keys(KeyCategory::letters)));

    picker.setSelectedCategory(KeyCategory::numbers);
    picker.setSearchText("f1");
    EXPECT_TRUE(picker.isSearching());
    EXPECT_EQ(picker.shownKeys().size(), 11u);
    EXPECT_EQ(picker.selectedCategory(), KeyCategory::numbers);

    picker.setSearchText("zzz");
    EXPECT_THAT(picker.shownKeys(), IsEmpty());
    picker.setSearchText("");
    EXPECT_THAT(picker.shownKeys(), ElementsAreArray(keys(KeyCategory::numbers)));
}

TEST(KeyPickerTest, SelectKeyCountsTheCheckboxesOnlyWhenModifiersAreAllowed) {
    const model::Modifiers optionShift{.option = true, .shift = true};
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        KeyPicker picker(allowed);
        picker.setChosenModifiers(optionShift);
        const model::RecordedKey chosen = picker.selectKey(K::k);
        EXPECT_EQ(chosen.sourceKey, model::SourceKey::regular(K::k));
        EXPECT_EQ(chosen.modifiers, allowed ? optionShift : model::Modifiers{});
        EXPECT_EQ(chosen.displayString(), allowed ? "⌥⇧K" : "K");
    }
}

} // namespace
} // namespace velmora::core
