#pragma once
// The weather-record grid of the weather-stream editor on wxGrid: shows the rows of WxCUGRules
// (one per record) and writes edits back into them. Row states give the font (italic for rows not
// used), the background and read-only cells; the Burn column of burn-period mode toggles every
// selected row at once; Tab wraps at the row and grid ends; dragging the row height sizes the
// fonts.

#include "Quenlor6/weather/WxGridRules.h"

#include <functional>
#include <vector>

#include <wx/grid.h>

class WxGridTable;

class WxCUG : public wxGrid {
public:
    WxCUG(wxWindow* parent, int id, WxCUGRules& rules);
    ~WxCUG() override;

    // Set-up once the rules know their mode: the table, fonts, widths, colours.
    void SetUpGrid();
    // The rules' rows changed (number, values or states).
    void Sync();

    void SetFontHeight(int height);
    int FontHeight() const { return rules.fontHeight; }
    const wxFont& NormalFont() const { return normalFont; }
    const wxFont& ItalicFont() const { return italicFont; }

    // Rows with at least one selected cell, ascending.
    std::vector<int> RowsWithSelection() const;

    // The user set a Burn box; the owner applies it to the selected rows.
    std::function<void(int row, bool checked, const std::vector<int>& selected)> onBurnToggled;
    // A value cell was changed by the user.
    std::function<void()> onCellEdited;

    WxCUGRules& rules;

private:
    void OnTabbing(wxGridEvent& event);
    void OnRowSize(wxGridSizeEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnKey(wxKeyEvent& event);
    void ToggleBurn(int row);

    WxGridTable* table = nullptr;
    wxFont normalFont;
    wxFont italicFont;
    int knownRows = 0;
};

// "Arial" of the given pixel height and weight 200.
wxFont MakeGridFont(int height, bool italic);
