/*
 * Runs two dialogs for landscape edit rules: a list of the rules, and a form for a single one.
 * Their state is kept in LandscapeEditRules and LcpRuleDialogRules; handlers pass indexes or text
 * to these objects and then redraw from them. The list gives its rules object a callback that
 * opens the form. Grid rows and list positions serve as indexes into the rules, so a display has
 * to be refilled when its rules change. Installation sets the help hook and the document hook that
 * opens the list, and OK hands the rules back to the document.
 */
#include "Quenlor6/landtools/ui/LandscapeEditDialogs.h"

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/settings/GridLayouts.h"
#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"
#include "platform/wx/GridButtonCells.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

wxWindow* MainWindow() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// A grid of read-only text columns and button columns, with the lists' font and uniform rows.
wxGrid* MakeRuleGrid(wxWindow* parent, int id, const wxSize& size) {
    auto* grid = new wxGrid(parent, id, wxDefaultPosition, size);
    grid->CreateGrid(0, 0);
    grid->EnableEditing(false);
    grid->EnableDragGridSize(false);
    grid->SetCellHighlightPenWidth(0);
    grid->SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    const int height = platform::MeasureGridTextHeight(grid);
    platform::SetGridFontHeight(grid, height);
    platform::BindUniformRowResize(grid);
    return grid;
}

// Kept inside a function so that it is built at first use, whatever the order in which the
// program's statics are initialised.
std::function<void(int topic)>& HelpTopicHook() {
    static std::function<void(int topic)> hook;
    return hook;
}

} // namespace

// Does nothing while no help function is installed. The editor passes topic 41 and the rule form
// 42.
void ShowLandtoolsHelp(int topic) {
    if (HelpTopicHook())
        HelpTopicHook()(topic);
}

// Rule dialog ---------------------------------------------------------------------------------

CLcpRuleDialog::CLcpRuleDialog(wxWindow* parent, CQNL4Doc& document, LcpRule& rule)
    : wxDialog(parent, 296, "Create/Edit Landscape Rule", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rules(std::make_unique<LcpRuleDialogRules>(document, rule)) {
    // The controls are made and sized, then filled from the rules object, and the edits and
    // choices are bound last, so filling them cannot call handlers on a half-set form.
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, text); };

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(label("Target Theme to Modify: "), 0, wxALIGN_CENTER_VERTICAL);
    target = new wxChoice(this, 1388);
    top->Add(target, 0, wxRIGHT, 6);
    targetUnits = new wxStaticText(this, 1406, "", wxDefaultPosition, wxSize(90, -1));
    top->Add(targetUnits, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(top, 0, wxALL, 8);

    auto* value = new wxStaticBoxSizer(wxVERTICAL, this, "Value Assignment");
    auto* constantRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the Expression button joins although it sits in another row,
    // so choosing one clears the other.
    constant = new wxRadioButton(this, 1030, "Constant", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    constantRow->Add(constant, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    constantValue = new wxTextCtrl(this, 1395, "", wxDefaultPosition, wxSize(100, -1));
    constantRow->Add(constantValue);
    value->Add(constantRow, 0, wxALL, 4);
    auto* expressionRow = new wxBoxSizer(wxHORIZONTAL);
    expressionRadio = new wxRadioButton(this, 1394, "Expression");
    expressionRow->Add(expressionRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    expression = new wxChoice(this, 1396);
    expressionRow->Add(expression, 0, wxRIGHT, 4);
    expressionUnits = new wxStaticText(this, 1407, "", wxDefaultPosition, wxSize(70, -1));
    expressionRow->Add(expressionUnits, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    op = new wxChoice(this, 1397);
    expressionRow->Add(op, 0, wxRIGHT, 4);
    expressionValue = new wxTextCtrl(this, 1398, "", wxDefaultPosition, wxSize(100, -1));
    expressionRow->Add(expressionValue);
    value->Add(expressionRow, 0, wxALL, 4);
    column->Add(value, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* fuels = new wxStaticBoxSizer(wxHORIZONTAL, this, "Fuel Models Filter");
    // Neither fuel list is created with sorting: MoveFuel passes positions to the rules, so the
    // boxes must keep the order of the rules' lists.
    available = new wxListBox(this, 1399, wxDefaultPosition, wxSize(260, 120));
    fuels->Add(available, 1, wxEXPAND | wxALL, 4);
    auto* moves = new wxBoxSizer(wxVERTICAL);
    moves->Add(new wxButton(this, 1401, ">>>"), 0, wxBOTTOM, 4);
    moves->Add(new wxButton(this, 1402, "<<<"));
    fuels->Add(moves, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    filter = new wxListBox(this, 1400, wxDefaultPosition, wxSize(260, 120));
    fuels->Add(filter, 1, wxEXPAND | wxALL, 4);
    column->Add(fuels, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    auto* clauses = new wxStaticBoxSizer(wxVERTICAL, this, "Additional AND Clauses");
    auto* raster = new wxStaticBoxSizer(wxHORIZONTAL, this, "Raster Mask Filter");
    raster->Add(label("Existing Theme:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    rasterTheme = new wxChoice(this, 1389);
    raster->Add(rasterTheme, 0, wxRIGHT, 4);
    rasterUnits = new wxStaticText(this, 1408, "", wxDefaultPosition, wxSize(70, -1));
    raster->Add(rasterUnits, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    raster->Add(label("Minimum:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    minimum = new wxTextCtrl(this, 1390, "", wxDefaultPosition, wxSize(70, -1));
    raster->Add(minimum, 0, wxRIGHT, 4);
    raster->Add(label("Maximum:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    maximum = new wxTextCtrl(this, 1391, "", wxDefaultPosition, wxSize(70, -1));
    raster->Add(maximum, 0, wxRIGHT, 4);
    raster->Add(new wxButton(this, 1374, "Add Clause"));
    clauses->Add(raster, 0, wxEXPAND | wxALL, 4);
    auto* vector = new wxStaticBoxSizer(wxHORIZONTAL, this, "Vector Intersection Filter");
    vector->Add(label("Vector Theme:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    vectorTheme = new wxChoice(this, 1392);
    vector->Add(vectorTheme, 1, wxRIGHT, 4);
    vector->Add(new wxButton(this, 1403, "Add Clause"));
    clauses->Add(vector, 0, wxEXPAND | wxALL, 4);
    clauses->Add(label("AND Clauses"), 0, wxLEFT | wxTOP, 4);
    clauseGrid = MakeRuleGrid(this, 1404, wxSize(640, 120));
    clauses->Add(clauseGrid, 1, wxEXPAND | wxALL, 4);
    column->Add(clauses, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    description =
        new wxTextCtrl(this, 1393, "", wxDefaultPosition, wxSize(-1, 60), wxTE_MULTILINE | wxTE_READONLY);
    column->Add(description, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    platform::AddOkCancelHelp(this, column, 1405, 4, nullptr, true);
    SetSizerAndFit(column);

    // Clause grid: hidden side heading, the clause's text and its "Delete" button.
    clauseGrid->AppendCols(2);
    clauseGrid->SetRowLabelSize(0);
    clauseGrid->SetColLabelValue(0, " AND Clause");
    clauseGrid->SetColLabelValue(1, "Delete Clause");
    // Taken after SetSizerAndFit, when the grid has its size. Four fifths go to the text and one
    // to the button, less a margin, in whole-number division: a client width of 640 gives 492 and
    // 123, with 25 pixels to spare.
    const int width = clauseGrid->GetClientSize().GetWidth();
    clauseGrid->SetColSize(0, (width / 5) * 4 - 20);
    clauseGrid->SetColSize(1, width / 5 - 5);
    platform::SetButtonColumn(clauseGrid, 1);
    platform::BindGridButtonClicks(clauseGrid, [this](int row, int col) {
        if (col != 1)
            return;
        rules->DeleteClause(row);
        FillClauses();
        ShowState();
    });

    // Lists from the rules.
    for (const auto& item : rules->LayerItems) {
        target->Append(Wx(item.Text));
        expression->Append(Wx(item.Text));
    }
    for (const std::string& text : LcpRuleDialogRules::Operators())
        op->Append(Wx(text));
    for (const auto& item : rules->GridItems)
        rasterTheme->Append(Wx(item.Text));
    for (const auto& item : rules->VectorItems)
        vectorTheme->Append(Wx(item.Text));
    target->SetSelection(rules->TargetSelection);
    expression->SetSelection(rules->ExpressionSelection);
    op->SetSelection(rules->OperatorSelection);
    constant->SetValue(rules->Constant);
    expressionRadio->SetValue(!rules->Constant);
    constantValue->ChangeValue(Wx(rules->ConstantText));
    expressionValue->ChangeValue(Wx(rules->ExpressionText));
    for (const auto& item : rules->AvailableFuels)
        available->Append(Wx(item.Text));
    for (const auto& item : rules->FilterFuels)
        filter->Append(Wx(item.Text));
    FillClauses();
    ShowState();

    // Handlers are bound on the dialog by control id, since command events rise to it from its
    // controls. A radio button reports when it becomes the chosen one, so each handler sets the
    // mode outright without reading the button.
    Bind(
        wxEVT_RADIOBUTTON,
        [this](wxCommandEvent&) {
            rules->SetConstant(true);
            ShowState();
        },
        1030);
    Bind(
        wxEVT_RADIOBUTTON,
        [this](wxCommandEvent&) {
            rules->SetConstant(false);
            ShowState();
        },
        1394);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            rules->SelectTarget(target->GetSelection());
            ShowState();
        },
        1388);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            rules->SelectExpression(expression->GetSelection());
            ShowState();
        },
        1396);
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            rules->SelectOperator(op->GetSelection());
            ShowState();
        },
        1397);
    // Picking a theme here updates its units label alone; the clause is made by the Add Clause
    // button beside it.
    Bind(
        wxEVT_CHOICE,
        [this](wxCommandEvent&) {
            rules->SelectRasterTheme(rasterTheme->GetSelection());
            rasterUnits->SetLabel(Wx(rules->RasterUnits));
        },
        1389);
    // Each change goes to the rules as text, and ShowState then fetches the description again.
    // ShowState does not write to the two value edits, so this neither loops nor disturbs the
    // caret.
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            rules->SetConstantText(Utf8(constantValue->GetValue()));
            ShowState();
        },
        1395);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            rules->SetExpressionText(Utf8(expressionValue->GetValue()));
            ShowState();
        },
        1398);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveFuel(true); }, 1401);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { MoveFuel(false); }, 1402);
    available->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { MoveFuel(true); });
    filter->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { MoveFuel(false); });
    // The limits are passed as typed and judged by the rules. An empty message means that the
    // clause was added; otherwise the message is shown and the typed limits stay in place for
    // correction.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::string message = rules->AddRasterClause(
                rasterTheme->GetSelection(), Utf8(minimum->GetValue()), Utf8(maximum->GetValue()));
            if (!message.empty()) {
                platform::GetUi().Message(message);
                return;
            }
            FillClauses();
            ShowState();
        },
        1374);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::string message = rules->AddVectorClause(vectorTheme->GetSelection());
            if (!message.empty()) {
                platform::GetUi().Message(message);
                return;
            }
            FillClauses();
            ShowState();
        },
        1403);
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) { ShowLandtoolsHelp(42); }, 1405);
}

// Rebuilds the whole grid in the order of ClauseTexts, so that a row number is again the clause's
// index after a deletion. The row count is tested first because there may be nothing to delete.
void CLcpRuleDialog::FillClauses() {
    const std::vector<std::string> texts = rules->ClauseTexts();
    if (clauseGrid->GetNumberRows() > 0)
        clauseGrid->DeleteRows(0, clauseGrid->GetNumberRows());
    clauseGrid->AppendRows(static_cast<int>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        clauseGrid->SetCellValue(static_cast<int>(i), 0, Wx(texts[i]));
        clauseGrid->SetCellValue(static_cast<int>(i), 1, "Delete");
    }
    clauseGrid->ForceRefresh();
}

// Brings the form in line with the rules: constant mode enables one edit, expression mode the two
// choices and the other edit. The clause grid and fuel lists are not touched; FillClauses and
// MoveFuel keep those.
void CLcpRuleDialog::ShowState() {
    constantValue->Enable(rules->Constant);
    expression->Enable(!rules->Constant);
    op->Enable(!rules->Constant);
    expressionValue->Enable(!rules->Constant);
    targetUnits->SetLabel(Wx(rules->TargetUnits));
    expressionUnits->SetLabel(Wx(rules->ExpressionUnits));
    rasterUnits->SetLabel(Wx(rules->RasterUnits));
    description->ChangeValue(Wx(rules->Description()));
}

// Moves the selected fuel between the boxes, then gives the rules the same index. The entry joins
// the end of the other box, so the rules' lists must change the same way or later indexes would
// name different fuels: taking index 2 out of five moves entries 3 and 4 to 2 and 3. With nothing
// selected the boxes stay as they are and the rules get -1.
void CLcpRuleDialog::MoveFuel(bool toFilter) {
    wxListBox* from = toFilter ? available : filter;
    wxListBox* to = toFilter ? filter : available;
    const int index = from->GetSelection();
    if (index != wxNOT_FOUND) {
        // Read before Delete, after which the index would name the next entry.
        const wxString text = from->GetString(index);
        from->Delete(index);
        to->Append(text);
    }
    if (toFilter)
        rules->AddFuel(index == wxNOT_FOUND ? -1 : index);
    else
        rules->RemoveFuel(index == wxNOT_FOUND ? -1 : index);
    ShowState();
}

// Landscape editor -----------------------------------------------------------------------------

CLandscapeEditDialog::CLandscapeEditDialog(wxWindow* parent, CQNL4Doc& document, GridWindowLayout& record)
    : wxDialog(parent, 294, "Landscape Editor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      doc(document), layout(record),
      rules(document, [this](CQNL4Doc& project, LcpRule& rule, std::string& targetName) {
          // Runs the form for one rule, modal over this dialog. The result is false when the form
          // was left without OK, and targetName is then not written.
          CLcpRuleDialog dialog(this, project, rule);
          if (dialog.ShowModal() != wxID_OK)
              return false;
          targetName = dialog.GetTargetName();
          return true;
      }) {
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    grid = MakeRuleGrid(this, 1387, wxSize(900, 320));
    body->Add(grid, 1, wxEXPAND | wxALL, 8);
    auto* side = new wxBoxSizer(wxVERTICAL);
    // Ids 1388, 1374 and 1405 also occur inside the rule form. That form is a child of this
    // dialog, but wxDialog does not pass command events on to its parent, so the two sets of
    // handlers stay apart.
    const std::pair<int, const char*> commands[] = {{1386, "Create Rule"},
                                                    {1388, "Edit Rule"},
                                                    {1385, "Load Rules"},
                                                    {1374, "Save Rules"},
                                                    {1417, "Clear Rules"}};
    for (const auto& [id, text] : commands)
        side->Add(new wxButton(this, id, text), 0, wxEXPAND | wxBOTTOM, 4);
    side->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    side->Add(ok, 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, 1405, "Help"), 0, wxEXPAND);
    body->Add(side, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(body);

    // "Rule" side heading and five columns: a = width / 6 - 5, b = a / 2.
    grid->AppendCols(5);
    grid->SetCornerLabelValue("Rule");
    const char* headings[] = {"Target Theme", "Rule Description", "Test Rule", "Apply Rule", "Delete Rule"};
    // At a client width of 900, a is 145 and b is 72: the target gets 145, the description 435,
    // and the row heading and the three button columns 72 each, unless a column heading needs
    // more.
    const int a = grid->GetClientSize().GetWidth() / 6 - 5;
    const int b = a / 2;
    grid->SetRowLabelSize(b);
    for (int col = 0; col < 5; ++col) {
        grid->SetColLabelValue(col, headings[col]);
        // Never narrower than the heading.
        int heading = 0;
        const wxFont labels = grid->GetLabelFont();
        grid->GetTextExtent(headings[col], &heading, nullptr, nullptr, nullptr, &labels);
        // The heading, measured in the label font, gets 16 pixels of room: one 70 wide asks for
        // 86, which wins over a button column's 72.
        grid->SetColSize(col, std::max(heading + 16, col == 0 ? a : col == 1 ? 3 * a : b));
        if (col >= 2)
            platform::SetButtonColumn(grid, col);
    }
    // A rule is read in full: its description wraps within the column and its row grows for it.
    auto* wrapped = new wxGridCellAttr;
    wrapped->SetRenderer(new wxGridCellAutoWrapStringRenderer);
    // The grid takes over the attribute, and the attribute its renderer, so neither is deleted
    // here.
    grid->SetColAttr(1, wrapped);
    // Row heights depend on the description's width, so a resized column calls for a new fit.
    // CallAfter puts it off until the current event has been handled, and Skip lets other handlers
    // see that event.
    grid->Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitRuleRows(); });
    });
    // Columns 2, 3 and 4 are Test, Apply and Delete, and the row is the rule's index. The list is
    // refilled when DeleteRule reports a deletion, since the rules after it move up by one.
    platform::BindGridButtonClicks(grid, [this](int row, int col) {
        if (col == 2) {
            rules.TestRule(row);
        } else if (col == 3) {
            rules.ApplyRule(row);
        } else if (col == 4 && rules.DeleteRule(row)) {
            FillGrid();
        }
    });
    FillGrid();

    // The place, widths and font the editor had when it was last closed.
    if (layout.Loaded) {
        platform::SetGridFontHeight(grid, std::max(1, layout.FontSize));
        // Entry 0 is the row heading and entry n is column n - 1, so entry 3 sets Test Rule,
        // column 2. Entries past 5 are ignored, and a short list leaves the remaining columns at
        // their computed widths.
        for (size_t i = 0; i < layout.ColWidths.size() && i <= 5; ++i) {
            if (i == 0)
                grid->SetRowLabelSize(layout.ColWidths[i]);
            else
                grid->SetColSize(static_cast<int>(i) - 1, layout.ColWidths[i]);
        }
        // An empty or inverted rectangle is ignored, which keeps the fitted size.
        if (layout.Right > layout.Left && layout.Bottom > layout.Top)
            SetSize(layout.Left, layout.Top, layout.Right - layout.Left, layout.Bottom - layout.Top);
    }
    // FillGrid fitted the rows to the widths from before the layout was restored, so they are
    // fitted again.
    FitRuleRows();
    grid->ForceRefresh();

    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (rules.CreateRule())
                FillGrid();
        },
        1386);
    // The rule to edit is the one in the grid cursor's row; selected cells are not looked at.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (rules.EditRule(grid->GetGridCursorRow()))
                FillGrid();
        },
        1388);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (rules.LoadRules())
                FillGrid();
        },
        1385);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.SaveRules(); }, 1374);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (rules.ClearRules())
                FillGrid();
        },
        1417);
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) { ShowLandtoolsHelp(41); }, 1405);
    // OK, Cancel and closing the window all end through Finish, so the layout is recorded
    // whichever is used.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
}

// Writes the list anew from the rules, with row labels from 1 while the indexes run from 0. The
// batch holds back painting until the rows are complete. Heights are fitted after the texts are
// in, because the wrapped description decides them.
void CLandscapeEditDialog::FillGrid() {
    const std::vector<LandscapeEditRules::Row> rows = rules.Rows();
    grid->BeginBatch();
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        grid->SetRowLabelValue(r, wxString::Format("%d", r + 1));
        grid->SetCellValue(r, 0, Wx(rows[i].Target));
        grid->SetCellValue(r, 1, Wx(rows[i].Description));
        grid->SetCellValue(r, 2, "Test");
        grid->SetCellValue(r, 3, "Apply");
        grid->SetCellValue(r, 4, "Delete");
    }
    grid->EndBatch();
    FitRuleRows();
    grid->ForceRefresh();
}

// Lets a row grow for its wrapped description without falling below the grid's default. Passing
// false keeps the fitted height from becoming the row's minimum. With a default of 20, a text
// needing 54 gives 54 and one needing 15 gives 20.
void CLandscapeEditDialog::FitRuleRows() {
    const int least = grid->GetDefaultRowSize();
    for (int r = 0; r < grid->GetNumberRows(); ++r) {
        grid->AutoSizeRow(r, false);
        if (grid->GetRowSize(r) < least)
            grid->SetRowSize(r, least);
    }
}

// Records place, widths and font in the caller's object, in the form the constructor reads back.
// Setting Loaded tells the next dialog that there is something to restore.
void CLandscapeEditDialog::SaveLayout() {
    const wxRect rect = GetScreenRect();
    layout.Left = rect.GetLeft();
    layout.Top = rect.GetTop();
    // The right and bottom of a wxRect are its last pixels, so 1 is added to make Right - Left the
    // width: left 100 and width 900 give 999, stored as 1000.
    layout.Right = rect.GetRight() + 1;
    layout.Bottom = rect.GetBottom() + 1;
    layout.ColWidths.clear();
    layout.ColWidths.push_back(grid->GetRowLabelSize());
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        layout.ColWidths.push_back(grid->GetColSize(col));
    // The default row height less four, and at least 1: rows of 20 give 16.
    layout.FontSize = std::max(1, grid->GetDefaultRowSize() - 4);
    layout.Loaded = true;
}

void CLandscapeEditDialog::Finish(int code) {
    SaveLayout();
    EndModal(code);
}

// The hook keeps a reference to layout, so that object must live as long as the hook can be
// called; through it, one editor window hands its layout to the next. The document's rules are
// replaced on OK alone, while Cancel still records the layout.
void InstallLandscapeEditor(GridWindowLayout& layout, std::function<void(int topic)> showHelpTopic) {
    HelpTopicHook() = std::move(showHelpTopic);
    GetDocDialogHooks().EditLandscape = [&layout](CQNL4Doc& document) {
        CLandscapeEditDialog dialog(MainWindow(), document, layout);
        if (dialog.ShowModal() == wxID_OK)
            ReplaceLandscapeEditRules(document, dialog.Rules().Rules());
    };
}
