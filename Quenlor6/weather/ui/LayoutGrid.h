#pragma once
// What the editors' tables share: rows as tall as the table's font, and the column widths and font
// height the editor remembers between openings.

#include "Quenlor6/weather/AtmEditRules.h"
#include "platform/wx/GridButtonCells.h"

#include <wx/grid.h>

// A table whose rows follow its font height.
class FontHeightGrid : public wxGrid {
public:
    using wxGrid::wxGrid;
    // The font and default row height for a text height (rows are that height + 4, the text at
    // least 4).
    void SetFontHeight(int height);
    int FontHeight() const { return fontHeight; }

private:
    int fontHeight = 14;
};

// The remembered side-heading and column widths and font height into a table (the layout a
// GridColumnsLayout or an editor's layout with the same fields).
template <class Grid, class Layout> void RestoreGridColumns(Grid& grid, const Layout& layout) {
    grid.SetFontHeight(layout.fontSize);
    if (!layout.colWidths.empty())
        grid.SetRowLabelSize(layout.colWidths[0]);
    for (size_t c = 1; c < layout.colWidths.size() && static_cast<int>(c) <= grid.GetNumberCols(); ++c)
        grid.SetColSize(static_cast<int>(c) - 1, layout.colWidths[c]);
}

// A table's widths and font height into the layout, which then counts as saved.
template <class Grid, class Layout> void StoreGridColumns(const Grid& grid, Layout& layout) {
    layout.colWidths = platform::GridColumnWidths(grid);
    layout.fontSize = grid.FontHeight();
    layout.loaded = true;
}
