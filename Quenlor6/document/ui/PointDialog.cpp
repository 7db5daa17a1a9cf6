/*
 * Shows the attributes of a picked map point in a modeless window, with one notebook tab of theme,
 * value and units rows per entry that BuildPointTabs returns. ShowPointWindow is the way in: it
 * creates the window, refills it or rebuilds it, depending on whether one exists and whether the
 * active area has changed. The dialog's Document, Area, X and Y are its input and must be set
 * before CreateModeless or a refresh. The document holds a PointWindow, which destroys the dialog
 * when it is itself deleted.
 */
#include "Quenlor6/document/ui/PointDialog.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
enum { IdTabs = 1077, IdX = 1079, IdY = 1080, IdTable = 101 };
} // namespace

// The parent is ignored here; the window itself is made by CreateModeless, so the fields can be
// filled in between.
CPointDialog::CPointDialog(wxWindow*) {}

// Set Document first: the title uses it, and the closing Rebuild returns early without it, leaving
// no tabs. On false no controls have been made and the caller still owns the object.
bool CPointDialog::CreateModeless(wxWindow* parent) {
    const std::string title = Document ? Document->GetTitle() : std::string();
    if (!Create(parent, 146, wxString::Format("%s Point Attributes", wxString::FromUTF8(title)),
                wxDefaultPosition, wxSize(340, 360), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(new wxStaticText(this, wxID_ANY, "X:"), 0, wxRIGHT, 4);
    xLabel = new wxStaticText(this, IdX, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    labels->Add(xLabel, 0, wxRIGHT, 12);
    labels->Add(new wxStaticText(this, wxID_ANY, "Y:"), 0, wxRIGHT, 4);
    yLabel = new wxStaticText(this, IdY, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    labels->Add(yLabel);
    sizer->Add(labels, 0, wxALL, 6);
    tabs = new wxNotebook(this, IdTabs, wxDefaultPosition, wxDefaultSize, wxNB_MULTILINE);
    sizer->Add(tabs, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    SetSizer(sizer);
    tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        if (event.GetEventObject() == tabs && event.GetSelection() >= 0)
            currentTab = event.GetSelection();
    });
    // Closing hides the window; the document keeps it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that can't be vetoed is passed on to the default handling instead of being
        // turned into a hide.
        if (event.CanVeto()) {
            event.Veto();
            Hide();
        } else {
            event.Skip();
        }
    });
    Rebuild();
    return true;
}

wxGrid* CPointDialog::Table(int tab) const {
    return tab >= 0 && static_cast<size_t>(tab) < tables.size() ? tables[static_cast<size_t>(tab)] : nullptr;
}

void CPointDialog::FillTable(wxGrid* table, const std::vector<PointAttributeRow>& rows, bool landscape) {
    // Rows are replaced only when the count differs: going from 7 to 5 deletes all 7 and appends
    // 5, while equal counts just overwrite the cells.
    if (table->GetNumberRows() != static_cast<int>(rows.size())) {
        if (table->GetNumberRows() > 0)
            table->DeleteRows(0, table->GetNumberRows());
        table->AppendRows(static_cast<int>(rows.size()));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        table->SetCellValue(r, 0, wxString::FromUTF8(rows[i].theme));
        table->SetCellValue(r, 1, wxString::FromUTF8(rows[i].value));
        table->SetCellAlignment(r, 1, wxALIGN_RIGHT, wxALIGN_CENTRE);
        table->SetCellValue(r, 2, wxString::FromUTF8(rows[i].units));
        table->SetRowSize(r, landscape ? 14 : 15);
    }
    table->AutoSizeColumns(false);
    table->AutoSizeRows(false);
}

// Makes all tabs afresh from Document, Area and the point, keeping the current tab index where it
// still exists.
void CPointDialog::Rebuild() {
    if (!tabs || !Document)
        return;
    // An area deleted since the last point leaves only the landscape tab.
    const auto& areas = Document->AnalysisAreas;
    // The pointer is only compared, not dereferenced, so it may already refer to a deleted area.
    if (Area && std::find(areas.begin(), areas.end(), Area) == areas.end())
        Area = nullptr;
    Freeze();
    tabs->DeleteAllPages(); // the tables are the pages
    // The grids went with their pages, so the stored pointers must be dropped too.
    tables.clear();
    const std::vector<PointAttributeTab> content = BuildPointTabs(*Document, Area, X, Y);
    for (size_t t = 0; t < content.size(); ++t) {
        auto* table = new wxGrid(tabs, IdTable, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
        table->CreateGrid(0, 3);
        table->EnableEditing(false);
        table->SetColLabelValue(0, "Theme");
        table->SetColLabelValue(1, "Value");
        table->SetColLabelValue(2, "Units");
        if (t > 0)
            table->SetColLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        table->SetRowLabelSize(24);
        FillTable(table, content[t].rows, t == 0);
        tables.push_back(table);
        tabs->AddPage(table, wxString::FromUTF8(content[t].label));
    }
    // With tab 3 current and only one tab left, the selection falls back to 0.
    if (currentTab < 0 || static_cast<size_t>(currentTab) >= tables.size())
        currentTab = 0;
    if (!tables.empty())
        tabs->ChangeSelection(static_cast<size_t>(currentTab));
    Thaw();
    UpdateLocation();
}

// Refills the existing grids, which keeps the tabs in place. The grids match the content by index,
// so a different tab count needs a Rebuild; tab labels are not touched here.
void CPointDialog::FillValues() {
    if (!Document)
        return;
    const std::vector<PointAttributeTab> content = BuildPointTabs(*Document, Area, X, Y);
    if (content.size() != tables.size()) {
        Rebuild();
        return;
    }
    for (size_t t = 0; t < content.size(); ++t)
        FillTable(tables[t], content[t].rows, t == 0);
}

// Coordinates are shown without decimals, so 1234.6 reads 1235.
void CPointDialog::UpdateLocation() {
    if (xLabel)
        xLabel->SetLabel(wxString::Format("%.0f", X));
    if (yLabel)
        yLabel->SetLabel(wxString::Format("%.0f", Y));
    if (wxGrid* table = Table(currentTab))
        table->ForceRefresh();
}

void CPointDialog::SelectTab(int tab) {
    if (tab >= 0 && static_cast<size_t>(tab) < tables.size()) {
        // ChangeSelection sends no page-changed event, so the handler won't record the tab.
        // Indexes out of range are ignored.
        currentTab = tab;
        tabs->ChangeSelection(static_cast<size_t>(tab));
    }
}

PointWindow::~PointWindow() {
    DestroyWindow();
}

void PointWindow::Rebuild() {
    if (CPointDialog* dialog = window.get())
        dialog->Rebuild();
}

void PointWindow::DestroyWindow() {
    if (CPointDialog* dialog = window.get())
        dialog->Destroy();
    // Cleared so that a second call, such as the one from the destructor, finds nothing to
    // destroy.
    window = nullptr;
}

// Does nothing without an active area.
void ShowPointWindow(CQNL4Doc& document, double x, double y) {
    if (!document.ActiveArea)
        return;
    auto* holder = dynamic_cast<PointWindow*>(document.PointDialog);
    CPointDialog* dialog = holder ? holder->Dialog() : nullptr;
    if (!dialog) {
        // Made once per document; a window the main frame took down with it is made anew.
        delete document.PointDialog;
        // Cleared before creation, so a failed attempt leaves no dangling pointer and the next
        // call tries again.
        document.PointDialog = nullptr;
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        dialog = new CPointDialog(parent);
        dialog->Document = &document;
        dialog->Area = document.ActiveArea;
        dialog->X = x;
        dialog->Y = y;
        if (!dialog->CreateModeless(parent)) {
            delete dialog;
            return;
        }
        document.PointDialog = new PointWindow(dialog);
    } else if (dialog->Area == document.ActiveArea) {
        dialog->X = x;
        dialog->Y = y;
        dialog->FillValues();
    } else {
        // Another area can bring other tabs and labels, so refilling the values is not enough.
        dialog->Area = document.ActiveArea;
        dialog->X = x;
        dialog->Y = y;
        dialog->Rebuild();
    }
    dialog->Show();
    dialog->UpdateLocation();
}

void InstallPointWindow() {
    GetDocDialogHooks().ShowPointAttributes = [](CQNL4Doc& document, double x, double y) {
        ShowPointWindow(document, x, y);
    };
}
