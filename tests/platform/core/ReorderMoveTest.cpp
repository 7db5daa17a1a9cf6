/*
 * Checks how a list entry moves up, down or to either end: ReorderTarget works out the new index,
 * or gives nothing when no move is possible, and MoveItem moves an entry between two indexes.
 */
#include "platform/core/ReorderMove.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ReorderMove;
using platform::ReorderTarget;

TEST(ReorderMove, TargetsAndEnds) {
    struct Case {
        ReorderMove move;
        int selection, count, target; // -1: nothing happens
    };
    const Case cases[] = {
        {ReorderMove::Up, 0, 3, -1},     {ReorderMove::Up, 2, 3, 1},      {ReorderMove::Top, 0, 3, -1},
        {ReorderMove::Top, 2, 3, 0},     {ReorderMove::Down, 2, 3, -1},   {ReorderMove::Down, 0, 3, 1},
        {ReorderMove::Bottom, 2, 3, -1}, {ReorderMove::Bottom, 0, 3, 2},  {ReorderMove::Up, -1, 3, -1},
        {ReorderMove::Down, 3, 3, -1},   {ReorderMove::Bottom, 0, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReorderTarget(c.move, c.selection, c.count).value_or(-1), c.target)
            << int(c.move) << " " << c.selection;

    std::vector<int> list{1, 2, 3, 4};
    platform::MoveItem(list, 3, 0);
    EXPECT_EQ(list, (std::vector<int>{4, 1, 2, 3}));
    // The target is the final index: with 4 taken out, 1, 2, 3 remain and index 3 is the end.
    platform::MoveItem(list, 0, 3);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4}));
}
