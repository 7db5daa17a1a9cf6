/*
 * Computes the index a selected line would move to, leaving the list itself untouched.
 */
#include "platform/core/ReorderMove.h"

namespace platform {

std::optional<int> ReorderTarget(ReorderMove move, int selection, int count) {
    // With count 0 any selection fails here, so count - 1 is a valid index below.
    if (selection < 0 || selection >= count)
        return std::nullopt;
    const bool first = selection == 0;
    // In a one-line list selection 0 is both first and last, so all four moves give nothing.
    const bool last = selection == count - 1;
    switch (move) {
    case ReorderMove::Up:
        return first ? std::nullopt : std::optional<int>(selection - 1);
    case ReorderMove::Down:
        return last ? std::nullopt : std::optional<int>(selection + 1);
    case ReorderMove::Top:
        return first ? std::nullopt : std::optional<int>(0);
    case ReorderMove::Bottom:
        return last ? std::nullopt : std::optional<int>(count - 1);
    }
    return std::nullopt;
}

} // namespace platform
