/*
 * Applies a text height to a table's font and rows, existing rows included.
 */
#include "Quenlor6/weather/ui/LayoutGrid.h"

#include <algorithm>

void FontHeightGrid::SetFontHeight(int height) {
    fontHeight = std::max(4, height);
    SetDefaultCellFont(platform::MakeGridFont(fontHeight));
    SetDefaultRowSize(fontHeight + 4, true);
    ForceRefresh();
}
