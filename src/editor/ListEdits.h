#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <vector>

namespace velmora::core {

// The list window's two collection edits. Each returns the new list, which the caller assigns
// to the store in one go, so one edit is one notification and one save.

// The list without the elements at `offsets`; the others keep their order. Offsets past the end
// are ignored.
template <typename T>
std::vector<T> removingOffsets(const std::vector<T>& list, const std::set<std::size_t>& offsets) {
    std::vector<T> kept;
    kept.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!offsets.contains(i)) {
            kept.push_back(list[i]);
        }
    }
    return kept;
}

// Moves the elements at `offsets`, keeping their relative order, to the gap before the element
// that was at `destination` before the move (list.size() means the end). A destination inside
// or next to the moved block leaves the list as it was. Offsets past the end are ignored and
// a destination past the end means the end.
template <typename T>
std::vector<T> movingOffsets(const std::vector<T>& list, const std::set<std::size_t>& offsets,
                             std::size_t destination) {
    destination = std::min(destination, list.size());
    std::vector<T> moved;
    std::vector<T> rest;
    std::size_t movedBeforeDestination = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (offsets.contains(i)) {
            moved.push_back(list[i]);
            if (i < destination) {
                ++movedBeforeDestination;
            }
        } else {
            rest.push_back(list[i]);
        }
    }
    const auto insertAt = static_cast<std::ptrdiff_t>(destination - movedBeforeDestination);
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    return rest;
}

} // namespace velmora::core
