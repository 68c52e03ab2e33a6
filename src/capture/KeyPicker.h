#pragma once

#include "model/KeyCode.h"
#include "model/Modifiers.h"
#include "model/RecordedKey.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core {

// The picker's catalogue: every regular key in exactly one category. Declared in segment order.
enum class KeyCategory { letters, numbers, fKeys, modifiers, special, navigation, numpad, media };

std::span<const KeyCategory> allKeyCategories();
// The segment title, which is also the category's text form ("F-Keys", "Media & System").
std::string_view title(KeyCategory category);
std::optional<KeyCategory> keyCategoryFromTitle(std::string_view title);
// The keys of a category in display order.
std::span<const model::KeyCode> keys(KeyCategory category);

// Every key whose display name or symbol contains the text, ignoring case and keeping spaces,
// in the vocabulary's catalogue order (not by category).
std::vector<model::KeyCode> filteredKeys(std::string_view searchText);

// The state of one use of the key picker and its choice rule. A new picker starts afresh.
class KeyPicker {
public:
    explicit KeyPicker(bool allowModifiers)
        : m_allowModifiers(allowModifiers) {}

    bool allowModifiers() const { return m_allowModifiers; }

    KeyCategory selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(KeyCategory category) { m_selectedCategory = category; }

    const std::string& searchText() const { return m_searchText; }
    void setSearchText(std::string text) { m_searchText = std::move(text); }
    // While searching the categories are hidden; the selected one returns when the text is empty.
    bool isSearching() const { return !m_searchText.empty(); }

    // The checkboxes; they count only when modifiers are allowed.
    const model::Modifiers& chosenModifiers() const { return m_modifiers; }
    void setChosenModifiers(model::Modifiers modifiers) { m_modifiers = modifiers; }

    // The keys the grid shows now.
    std::vector<model::KeyCode> shownKeys() const;
    // The choice a click on the key's tile makes: never a system key, never modifiers when
    // modifiers are not allowed.
    model::RecordedKey selectKey(model::KeyCode key) const;

private:
    const bool m_allowModifiers;
    KeyCategory m_selectedCategory = KeyCategory::letters;
    std::string m_searchText;
    model::Modifiers m_modifiers;
};

} // namespace velmora::core
