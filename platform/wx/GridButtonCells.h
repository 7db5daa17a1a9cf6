#pragma once
// Push-button cells for wxGrid: a column whose cells show their text on a button and report a
// click to their owner, and the grid font that follows the row height the user drags.

#include <functional>
#include <vector>

class wxFont;
class wxGrid;
class wxString;

namespace platform {

// The cells of column col become read-only buttons showing their own text.
void SetButtonColumn(wxGrid* grid, int col);

// onClick(row, col) runs for a left click on a button cell; other clicks go on as usual. The
// handler may delete rows or open dialogs.
void BindGridButtonClicks(wxGrid* grid, std::function<void(int row, int col)> onClick);

// The lists' light font of a given character height in pixels.
wxFont MakeGridFont(int height);
// The height the grid's font had at set-up: that of "ABC" in the grid's own font.
int MeasureGridTextHeight(wxGrid* grid);
// Rows of height fontHeight + 4, all alike, in the grid font of that height.
void SetGridFontHeight(wxGrid* grid, int fontHeight);
// The widths a grid's layout keeps: the row labels' first, then each column's.
std::vector<int> GridColumnWidths(const wxGrid& grid);
// When the user resizes a row, every row takes that height and the font is re-made for it.
void BindUniformRowResize(wxGrid* grid);

} // namespace platform
