#pragma once
// The colour cell of the legend editors' grids: a renderer that fills the cell with a COLORREF
// colour (kept in the cell's value as decimal text) and frames it when current or selected, and
// an edit that opens the Ui seam's colour chooser at that colour. The cell's text editor is never
// shown: the grid's double click and Enter on such a cell open the chooser instead.

#include <cstdint>
#include <functional>

#include <wx/grid.h>

class CGridCellColor : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new CGridCellColor; }

    // Makes a cell a colour cell holding the colour.
    static void SetCell(wxGrid& grid, int row, int col, uint32_t colour);
    static bool IsColourCell(const wxGrid& grid, int row, int col);
    static uint32_t GetColor(const wxGrid& grid, int row, int col);
    static void SetColor(wxGrid& grid, int row, int col, uint32_t colour);
    // The chooser at the cell's colour; OK stores the new colour and redraws the cell.
    static bool Edit(wxGrid& grid, int row, int col);
    // Double click and Enter on colour cells of the grid open the chooser; onChange follows a change.
    static void Bind(wxGrid& grid, std::function<void(int row, int col)> onChange = {});
};
