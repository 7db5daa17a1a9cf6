/*
 * Keeps a grid cell's colour as decimal text in the cell itself: SetColor writes it, GetColor
 * parses it back, and both Draw and Edit read it through GetColor. What marks a colour cell is the
 * type of its renderer, so SetCell has to install that renderer before Edit will accept the cell.
 * Bind leads a double click or Enter to Edit, which asks for a colour, stores it and tells by its
 * result whether one was chosen.
 */
#include "platform/wx/GridCellColor.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <wx/dc.h>
#include <wx/settings.h>

namespace {

// The lowest byte is red, then green, then blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
wxColour ColourOf(uint32_t colour) {
    return wxColour(static_cast<unsigned char>(colour & 0xFF),
                    static_cast<unsigned char>((colour >> 8) & 0xFF),
                    static_cast<unsigned char>((colour >> 16) & 0xFF));
}

} // namespace

void CGridCellColor::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                          bool isSelected) {
    if (rect.IsEmpty())
        return;
    wxDCPenChanger pen(dc, *wxTRANSPARENT_PEN);
    wxDCBrushChanger brush(dc, wxBrush(ColourOf(GetColor(grid, row, col))));
    dc.DrawRectangle(rect.x, rect.y, rect.width + 1, rect.height + 1);
    const bool current = grid.GetGridCursorRow() == row && grid.GetGridCursorCol() == col;
    if (current || isSelected) {
        // Both frames are outlines, so the fill stays visible inside them. The two changers above
        // restore the DC's former pen and brush on return, whatever is set here.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)));
        dc.DrawRectangle(rect);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(wxRect(rect).Deflate(1));
    }
}

wxSize CGridCellColor::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) {
    return wxSize(40, 16);
}

void CGridCellColor::SetCell(wxGrid& grid, int row, int col, uint32_t colour) {
    grid.SetCellRenderer(row, col, new CGridCellColor);
    grid.SetReadOnly(row, col);
    SetColor(grid, row, col, colour);
}

bool CGridCellColor::IsColourCell(const wxGrid& grid, int row, int col) {
    if (row < 0 || col < 0 || row >= grid.GetNumberRows() || col >= grid.GetNumberCols())
        return false;
    wxGridCellRenderer* renderer = grid.GetCellRenderer(row, col);
    const bool colour = dynamic_cast<CGridCellColor*>(renderer) != nullptr;
    // GetCellRenderer hands over a counted reference, which is given back here; the type test
    // comes first because DecRef may delete the object.
    if (renderer)
        renderer->DecRef();
    return colour;
}

uint32_t CGridCellColor::GetColor(const wxGrid& grid, int row, int col) {
    // An index outside the grid reads as 0, the same as a black cell.
    if (row < 0 || col < 0 || row >= grid.GetNumberRows() || col >= grid.GetNumberCols())
        return 0;
    return static_cast<uint32_t>(platform::CAtof(grid.GetCellValue(row, col).utf8_string()));
}

void CGridCellColor::SetColor(wxGrid& grid, int row, int col, uint32_t colour) {
    // The mask drops the top byte: 0xFF0000FF is stored as "255".
    grid.SetCellValue(row, col, wxString::FromUTF8(platform::Format("%u", colour & 0xFFFFFFu)));
    grid.RefreshBlock(row, col, row, col);
}

bool CGridCellColor::Edit(wxGrid& grid, int row, int col) {
    if (!IsColourCell(grid, row, col))
        return false;
    const std::optional<uint32_t> chosen = platform::GetUi().ChooseColour(GetColor(grid, row, col));
    if (!chosen)
        return false;
    SetColor(grid, row, col, *chosen);
    return true;
}

void CGridCellColor::Bind(wxGrid& grid, std::function<void(int row, int col)> onChange) {
    grid.Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [&grid, onChange](wxGridEvent& event) {
        if (Edit(grid, event.GetRow(), event.GetCol())) {
            if (onChange)
                onChange(event.GetRow(), event.GetCol());
            return;
        }
        event.Skip();
    });
    grid.Bind(wxEVT_KEY_DOWN, [&grid, onChange](wxKeyEvent& event) {
        const int row = grid.GetGridCursorRow(), col = grid.GetGridCursorCol();
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
            IsColourCell(grid, row, col)) {
            if (Edit(grid, row, col) && onChange)
                onChange(row, col);
            // Enter on a colour cell is used up even when nothing was chosen, so the grid does not
            // also move its cursor.
            return;
        }
        event.Skip();
    });
}
