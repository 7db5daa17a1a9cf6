#pragma once
// The four moves of a list the user reorders with the "UP", "DOWN", "TOP" and "BOTTOM" buttons.

#include <optional>

namespace platform {

enum class ReorderMove { Up, Down, Top, Bottom };

// The place the selected line moves to, or nothing when the move does not apply (no selection,
// "UP"/"TOP" on the first line, "DOWN"/"BOTTOM" on the last).
std::optional<int> ReorderTarget(ReorderMove move, int selection, int count);

// Moves item from to place to (both valid) keeping the others in order.
template <class List> void MoveItem(List& list, int from, int to) {
    auto item = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(item));
}

} // namespace platform
