/*
 * Shows the rows of a shared WxCUGRules in a wxGrid and writes edits straight back, with no copy
 * of the cells in between. WxGridTable answers the grid from rules.rows and caches the cell
 * attributes. SetUpGrid has to run first, since it creates the table; after the rows change from
 * outside, Sync tells the grid how many came or went. A click or Space in the Burn column goes
 * through ToggleBurn to the owner's callback and then to Sync. Font changes drop the cached
 * attributes, which still hold the old fonts.
 */
#include "Quenlor6/weather/ui/WxCUG.h"

#include "platform/wx/ColourButton.h"

#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <set>

// The height is in pixels and the zero width lets the font choose its own. At least 1 is used, so
// the italic font of a one-pixel grid, asked for as 0, is still valid.
wxFont MakeGridFont(int height, bool italic) {
    wxFont font(wxFontInfo(wxSize(0, std::max(1, height))).FaceName("Arial").Italic(italic));
    font.SetNumericWeight(200);
    return font;
}

// The rules' rows as the grid's table: values as numbers, the Burn box as a bool, the Date as
// text; attributes by row state.
class WxGridTable : public wxGridTableBase {
public:
    // Both are kept by reference and must outlive the table.
    WxGridTable(WxCUG& gridWindow, WxCUGRules& gridRules) : grid(gridWindow), rules(gridRules) {}
    ~WxGridTable() override {
        for (auto& [key, attr] : attrs)
            attr->DecRef();
    }

    int GetNumberRows() override { return static_cast<int>(rules.rows.size()); }
    int GetNumberCols() override { return rules.ColumnCount(); }

    // rules.rows can shrink before Sync has told the grid, so a row the grid still asks for may be
    // gone. The readers below then give an empty or zero value instead of indexing past the end.
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(rules.rows.size()); }

    wxString GetValue(int row, int col) override {
        if (!ValidRow(row))
            return wxString();
        const WxGridRow& r = rules.rows[static_cast<size_t>(row)];
        if (col == rules.dateCol)
            return wxString::FromUTF8(r.dateText);
        if (rules.burnMode && col == rules.burnCol)
            return r.burn ? "1" : "";
        // Maps the grid column to an index into the row's values; a negative result means the
        // column holds no number.
        const int value = rules.ValueOfColumn(col);
        if (value < 0)
            return wxString();
        return wxString::FromCDouble(r.values[static_cast<size_t>(value)], rules.ColumnDecimals(col));
    }
    // Text that does not parse as a number, empty text included, leaves the row as it was.
    void SetValue(int row, int col, const wxString& text) override {
        double number = 0;
        if (text.ToDouble(&number))
            rules.SetValue(row, col, number);
    }
    wxString GetTypeName(int, int col) override {
        if (rules.burnMode && col == rules.burnCol)
            return wxGRID_VALUE_BOOL;
        if (rules.ValueOfColumn(col) >= 0)
            return wxGRID_VALUE_FLOAT;
        return wxGRID_VALUE_STRING;
    }
    // Any cell can also be read as text, through GetValue.
    bool CanGetValueAs(int row, int col, const wxString& type) override {
        return type == GetTypeName(row, col) || type == wxGRID_VALUE_STRING;
    }
    bool CanSetValueAs(int row, int col, const wxString& type) override {
        return CanGetValueAs(row, col, type);
    }
    double GetValueAsDouble(int row, int col) override {
        const int value = rules.ValueOfColumn(col);
        return ValidRow(row) && value >= 0
                   ? rules.rows[static_cast<size_t>(row)].values[static_cast<size_t>(value)]
                   : 0.0;
    }
    void SetValueAsDouble(int row, int col, double number) override { rules.SetValue(row, col, number); }
    // The column is ignored because GetTypeName gives the bool type to the Burn column alone.
    bool GetValueAsBool(int row, int) override {
        return ValidRow(row) && rules.rows[static_cast<size_t>(row)].burn;
    }
    // Sets the flag of this one row without calling onBurnToggled; ToggleBurn is the way that
    // reaches the selection.
    void SetValueAsBool(int row, int, bool value) override {
        if (ValidRow(row))
            rules.rows[static_cast<size_t>(row)].burn = value;
    }

    wxString GetRowLabelValue(int row) override {
        return ValidRow(row) ? wxString::FromUTF8(rules.rows[static_cast<size_t>(row)].heading) : wxString();
    }
    wxString GetColLabelValue(int col) override { return wxString::FromUTF8(rules.ColumnHeading(col)); }
    wxString GetCornerLabelValue() const override { return "Record"; }

    bool CanHaveAttributes() override { return true; }
    // Looks up a shared attribute by column, row state and range check, and makes it on first use.
    // A row past the end is treated as a conditioning row.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override {
        const WxRowState state =
            ValidRow(row) ? rules.rows[static_cast<size_t>(row)].state : WxRowState::Conditioning;
        // A value outside the stream's ranges shows as soon as it is typed, not only at Check.
        const int value = rules.ValueOfColumn(col);
        const bool outOfRange =
            ValidRow(row) && value >= 0 &&
            !rules.ValueInRange(col, rules.rows[static_cast<size_t>(row)].values[static_cast<size_t>(value)]);
        // Doubling the state leaves the lowest bit free for the range flag: a state numbered 1
        // gives 2 in range and 3 out of range, so no two combinations share a key.
        const auto key = std::make_pair(col, static_cast<int>(state) * 2 + (outOfRange ? 1 : 0));
        auto found = attrs.find(key);
        if (found == attrs.end())
            found = attrs.emplace(key, MakeAttr(col, state, outOfRange)).first;
        // The caller releases the attribute when done, so it gets a reference of its own. Without
        // this the grid would free an attribute that the cache still points to.
        found->second->IncRef();
        return found->second;
    }
    // Fonts or colours changed.
    void ClearAttrs() {
        // Gives up the cache's references; an attribute the grid still holds lives on until the
        // grid lets go of it.
        for (auto& [key, attr] : attrs)
            attr->DecRef();
        attrs.clear();
    }

private:
    // The new attribute starts with one reference, which the cache keeps until ClearAttrs or the
    // destructor.
    wxGridCellAttr* MakeAttr(int col, WxRowState state, bool outOfRange) {
        auto* attr = new wxGridCellAttr;
        const bool notUsed = state == WxRowState::NotUsed;
        attr->SetFont(notUsed ? grid.ItalicFont() : grid.NormalFont());
        uint32_t colour = state == WxRowState::NotUsed   ? rules.notUsedColor
                          : state == WxRowState::Burning ? rules.burningColor
                                                         : rules.conditioningColor;
        if (rules.burnMode && col == rules.burnCol && !notUsed)
            attr->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        else
            attr->SetBackgroundColour(ColourButton::ToWx(colour));
        attr->SetTextColour(outOfRange ? *wxRED : *wxBLACK);
        // Has to follow SetFont, since it reads that font back. Bold returns a changed copy, so
        // the grid's shared font stays as it is.
        if (outOfRange)
            attr->SetFont(attr->GetFont().Bold());
        // The Burn box is toggled by the grid itself (all selected rows at once).
        // Values of rows outside the period stay editable (see WxCUGRules::IsReadOnly).
        attr->SetReadOnly(col == rules.dateCol || (rules.burnMode && col == rules.burnCol));
        if (rules.burnMode && col == rules.burnCol) {
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetEditor(new wxGridCellBoolEditor);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        } else if (const int decimals = rules.ColumnDecimals(col); decimals >= 0) {
            attr->SetRenderer(new wxGridCellFloatRenderer(-1, decimals));
            // Text that is no number is refused by the editor.
            attr->SetEditor(new wxGridCellFloatEditor(-1, -1, wxGRID_FLOAT_FORMAT_COMPACT));
            attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        } else {
            // A negative number of decimals marks a text column, which keeps the renderer and
            // editor that its type name gives.
            attr->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
        }
        return attr;
    }

    WxCUG& grid;
    WxCUGRules& rules;
    // Keyed by column and the combined state and range number from GetAttr; each entry owns one
    // reference.
    std::map<std::pair<int, int>, wxGridCellAttr*> attrs;
};

// wxWANTS_CHARS lets Tab and Enter reach the grid instead of moving the focus in the dialog. There
// is no table until SetUpGrid.
WxCUG::WxCUG(wxWindow* parent, int id, WxCUGRules& gridRules)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN),
      rules(gridRules) {}

WxCUG::~WxCUG() = default;

// Call it once, because a second call would bind the handlers again. The rules are set up first,
// as the columns, headings and widths are read from them.
void WxCUG::SetUpGrid() {
    rules.SetUp();
    SetFontHeight(rules.fontHeight);
    table = new WxGridTable(*this, rules);
    // The true argument hands the table to the grid, which deletes it.
    SetTable(table, true, wxGridSelectRows);
    // The row count the grid has been told of; Sync measures changes against it.
    knownRows = table->GetNumberRows();
    SetSelectionMode(wxGridSelectRows);
    // Four pixels more than the font, so a font height of 14 gives rows of 18; true also resizes
    // existing rows.
    SetDefaultRowSize(rules.fontHeight + 4, true);
    SetColLabelSize(wxGRID_AUTOSIZE);
    SetCellHighlightPenWidth(2);
    // The button face around the cells.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    SetDefaultCellBackgroundColour(face);
    GetGridWindow()->SetBackgroundColour(face);
    SetBackgroundColour(face);
    DisableDragRowMove();

    const int width = std::max(400, GetClientSize().GetWidth());
    const std::vector<int> widths = rules.InitialWidths(width);
    // The first width is for the row labels, so grid column 0 takes widths[1] and the list needs
    // one entry more than there are columns.
    SetRowLabelSize(widths[0]);
    // Never narrower than the heading, which would be clipped ("Temperature (°F)").
    const wxFont labelFont = GetLabelFont();
    for (int col = 0; col < rules.ColumnCount(); ++col) {
        int headingWidth = 0, headingHeight = 0;
        GetTextExtent(wxString::FromUTF8(rules.ColumnHeading(col)), &headingWidth, &headingHeight, nullptr,
                      nullptr, &labelFont);
        SetColSize(col, std::max(widths[static_cast<size_t>(col) + 1], headingWidth + 12));
    }

    Bind(wxEVT_GRID_TABBING, &WxCUG::OnTabbing, this);
    Bind(wxEVT_GRID_ROW_SIZE, &WxCUG::OnRowSize, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &WxCUG::OnCellClick, this);
    Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        if (onCellEdited)
            onCellEdited();
        event.Skip();
    });
    // Bound to the cell window so that OnKey gets a key before the grid's own handling.
    GetGridWindow()->Bind(wxEVT_KEY_DOWN, &WxCUG::OnKey, this);
}

// Height 14 gives a normal font of 14 and an italic one of 13. The row height is left alone, and
// the table is still null when SetUpGrid calls this.
void WxCUG::SetFontHeight(int height) {
    rules.fontHeight = height;
    normalFont = MakeGridFont(height, false);
    italicFont = MakeGridFont(height - 1, true);
    SetDefaultCellFont(normalFont);
    if (table)
        table->ClearAttrs();
}

// wxGrid keeps its own row count, so a difference must be sent as a message or it would go on
// showing the old number of rows.
void WxCUG::Sync() {
    if (!table)
        return;
    const int now = table->GetNumberRows();
    BeginBatch();
    if (now < knownRows) {
        // From 10 known rows to 7, this reports 3 rows deleted at position 7. Which records really
        // went does not matter, since the cells are read afresh from the rules.
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, now, knownRows - now);
        ProcessTableMessage(message);
    } else if (now > knownRows) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, now - knownRows);
        ProcessTableMessage(message);
    }
    knownRows = now;
    table->ClearAttrs();
    // The grid keeps the last attribute it looked up.
    ClearAttrCache();
    for (int col = 0; col < rules.ColumnCount(); ++col)
        SetColLabelValue(col, wxString::FromUTF8(rules.ColumnHeading(col)));
    EndBatch();
    ForceRefresh();
}

// The set merges blocks that overlap and sorts them: blocks 2 to 4 and 3 to 5 give 2, 3, 4, 5.
std::vector<int> WxCUG::RowsWithSelection() const {
    std::set<int> rows;
    for (const wxGridBlockCoords& block : GetSelectedBlocks())
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            rows.insert(row);
    return {rows.begin(), rows.end()};
}

// The event is not skipped, so the grid's own Tab move does not follow. An empty grid has no cell
// to go to.
void WxCUG::OnTabbing(wxGridEvent& event) {
    const auto [row, col] = WxCUGRules::TabTarget(GetGridCursorRow(), GetGridCursorCol(), GetNumberRows(),
                                                  GetNumberCols(), event.ShiftDown());
    if (GetNumberRows() == 0)
        return;
    SetGridCursor(row, col);
    MakeCellVisible(row, col);
}

// The height of the dragged row becomes that of every row, and both fonts are chosen to fit it.
void WxCUG::OnRowSize(wxGridSizeEvent& event) {
    const int height = GetRowSize(event.GetRowOrCol());
    const WxFontHeights fonts = WxCUGRules::FontsForRowHeight(height);
    rules.fontHeight = fonts.normal;
    normalFont = MakeGridFont(fonts.normal, false);
    italicFont = MakeGridFont(fonts.italic, true);
    SetDefaultCellFont(normalFont);
    SetDefaultRowSize(height, true);
    if (table)
        table->ClearAttrs();
    ClearAttrCache();
    ForceRefresh();
    event.Skip();
}

// The selection counts when it contains the row: with rows 2 to 4 selected, row 3 passes all
// three, while row 7 passes an empty list. The new state is the opposite of this row's, even if
// the selection is mixed. Rows not used are refused.
void WxCUG::ToggleBurn(int row) {
    if (row < 0 || row >= static_cast<int>(rules.rows.size()))
        return;
    const WxGridRow& r = rules.rows[static_cast<size_t>(row)];
    if (r.state == WxRowState::NotUsed)
        return;
    std::vector<int> selected = RowsWithSelection();
    if (std::find(selected.begin(), selected.end(), row) == selected.end())
        selected.clear();
    if (onBurnToggled)
        onBurnToggled(row, !r.burn, selected);
    Sync();
}

// Shift and Control clicks are left to the grid, which uses them to extend the selection. The
// selection is read before ToggleBurn, whose Sync may change the rows.
void WxCUG::OnCellClick(wxGridEvent& event) {
    if (rules.burnMode && event.GetCol() == rules.burnCol && !event.ShiftDown() && !event.ControlDown()) {
        const std::vector<int> selected = RowsWithSelection();
        const bool inSelection =
            std::find(selected.begin(), selected.end(), event.GetRow()) != selected.end();
        ToggleBurn(event.GetRow());
        // A click inside the selection keeps it, so every selected row took the new state.
        if (inSelection)
            return;
    }
    event.Skip();
}

// Space is used up here so that the grid does not act on it too; ToggleBurn refuses a negative
// cursor row.
void WxCUG::OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && rules.burnMode && GetGridCursorCol() == rules.burnCol) {
        ToggleBurn(GetGridCursorRow());
        return;
    }
    event.Skip();
}
