/*
 * Draws grid cells as push buttons, reports clicks on them, and keeps the grid's font and row
 * height in step. The renderer type is the mark of a button cell: SetButtonColumn installs it and
 * BindGridButtonClicks looks for it, so no separate list of button columns is kept. Font and row
 * height are tied by a fixed 4 pixels, added in SetGridFontHeight and taken off again in
 * BindUniformRowResize.
 */
#include "platform/wx/GridButtonCells.h"

#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/renderer.h>

#include <algorithm>

namespace platform {

namespace {

class ButtonRenderer : public wxGridCellRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // The cell's background first, so a highlighted row does not show through the margins.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        wxRect button = rect;
        button.Deflate(1);
        wxRendererNative::Get().DrawPushButton(grid.GetGridWindow(), dc, button, 0);
        dc.SetFont(attr.GetFont());
        dc.SetTextForeground(grid.GetForegroundColour());
        dc.DrawLabel(grid.GetCellValue(row, col), button, wxALIGN_CENTER);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        dc.SetFont(attr.GetFont());
        const wxSize text = dc.GetTextExtent(grid.GetCellValue(row, col));
        return {text.x + 16, text.y + 6};
    }
    wxGridCellRenderer* Clone() const override { return new ButtonRenderer; }
};

} // namespace

void SetButtonColumn(wxGrid* grid, int col) {
    // The column attribute takes over the renderer and the grid takes over the attribute, so
    // neither is deleted here.
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new ButtonRenderer);
    attr->SetReadOnly(true);
    attr->SetAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
    grid->SetColAttr(col, attr);
}

void BindGridButtonClicks(wxGrid* grid, std::function<void(int row, int col)> onClick) {
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [grid, onClick](wxGridEvent& event) {
        const int row = event.GetRow(), col = event.GetCol();
        bool button = false;
        // Checked first because a cell outside the grid has no renderer to ask for.
        if (row >= 0 && col >= 0 && row < grid->GetNumberRows() && col < grid->GetNumberCols()) {
            wxGridCellRenderer* renderer = grid->GetCellRenderer(row, col);
            button = dynamic_cast<ButtonRenderer*>(renderer) != nullptr;
            // GetCellRenderer hands out a counted reference, which must be given back; only the
            // yes or no answer is kept.
            if (renderer)
                renderer->DecRef();
        }
        if (!button) {
            event.Skip();
            return;
        }
        // Handled here: the handler may remove the row, so the grid must not go on with it.
        onClick(row, col);
    });
}

wxFont MakeGridFont(int height) {
    // Width 0 lets the font's own proportions decide; the height is held to at least 1 pixel.
    wxFont font(wxFontInfo(wxSize(0, std::max(1, height))).FaceName("Liberation Sans"));
    font.SetNumericWeight(200);
    return font;
}

int MeasureGridTextHeight(wxGrid* grid) {
    int width = 0, height = 0;
    const wxFont font = grid->GetDefaultCellFont();
    grid->GetTextExtent("ABC", &width, &height, nullptr, nullptr, &font);
    return height > 0 ? height : 14;
}

void SetGridFontHeight(wxGrid* grid, int fontHeight) {
    const wxFont font = MakeGridFont(fontHeight);
    grid->SetDefaultCellFont(font);
    grid->SetLabelFont(font);
    // True resizes the existing rows too, not just those added later.
    grid->SetDefaultRowSize(fontHeight + 4, true);
}

std::vector<int> GridColumnWidths(const wxGrid& grid) {
    std::vector<int> widths{grid.GetRowLabelSize()};
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        widths.push_back(grid.GetColSize(c));
    return widths;
}

void BindUniformRowResize(wxGrid* grid) {
    grid->Bind(wxEVT_GRID_ROW_SIZE, [grid](wxGridSizeEvent& event) {
        // A row dragged to 24 pixels gives a font height of 20, and SetGridFontHeight then sets
        // every row to 24.
        const int height = grid->GetRowSize(event.GetRowOrCol());
        SetGridFontHeight(grid, std::max(1, height - 4));
        grid->ForceRefresh();
        event.Skip();
    });
}

} // namespace platform
