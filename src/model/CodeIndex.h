#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace velmora::model {

// Marks a column of the key tables (KeyCodes.def, SystemKeys.def) where a key has no code.
inline constexpr int none = -1;

// A map from the small non-negative codes of one table column to values, filled at compile time so
// that a conversion is one array access, never a search. Where two rows give one code, the first
// row's value stays: the tables list the natural owner of a shared code first.
template <typename Value, std::size_t Size> class CodeIndex {
public:
    constexpr void add(int code, Value value) {
        if (code < 0 || static_cast<std::size_t>(code) >= Size) {
            return;
        }
        const auto slot = static_cast<std::size_t>(code);
        if (!m_present[slot]) {
            m_values[slot] = value;
            m_present[slot] = true;
        }
    }

    constexpr std::optional<Value> find(long long code) const {
        if (code < 0 || static_cast<unsigned long long>(code) >= Size) {
            return std::nullopt;
        }
        const auto slot = static_cast<std::size_t>(code);
        return m_present[slot] ? std::optional(m_values[slot]) : std::nullopt;
    }

private:
    std::array<Value, Size> m_values{};
    std::array<bool, Size> m_present{};
};

// One past the largest code in a column: the size of a CodeIndex over it.
template <typename Rows, typename Column>
constexpr std::size_t indexSizeOf(const Rows& rows, Column column) {
    int largest = none;
    for (const auto& row : rows) {
        largest = std::max(largest, static_cast<int>(column(row)));
    }
    return static_cast<std::size_t>(largest + 1);
}

} // namespace velmora::model
