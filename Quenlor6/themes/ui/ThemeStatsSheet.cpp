/*
 * Computes the statistics of a theme within a cell rectangle and shows them as a text report and
 * as a table of classes. The sheet's constructor does the computing first and then builds the two
 * pages from the results. The report stays fixed after that, while the table's areas are worked
 * out again when the unit changes. Saving and help both go by the page in front. Theme and legend
 * are held by reference, so they have to outlive the sheet and its pages.
 */
#include "Quenlor6/themes/ui/ThemeStatsSheet.h"

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ui/ColorControls.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <fstream>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

enum { IdReport = 1328, IdAreaUnits = 1329, IdSaveAs = 1066 };

// The control shows LF lines; the file keeps the report's CR LF.
wxString ShownText(const std::string& report) {
    std::string text;
    text.reserve(report.size());
    for (char c : report)
        if (c != '\r')
            text += c;
    return wxString::FromUTF8(text);
}

// Read-only cells that step along the row with Tab, wrapping to the next row and round to row 0.
class ThemeClassesCUG : public wxGrid {
public:
    explicit ThemeClassesCUG(wxWindow* parent)
        : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxSize(520, 300)) {
        Bind(wxEVT_GRID_TABBING, &ThemeClassesCUG::OnTab, this);
    }

private:
    // The event is not skipped, so the grid's own Tab handling does not run as well. With 3 rows
    // and 5 columns, Tab in the last cell (2, 4) goes to (0, 0), and Shift+Tab in (0, 0) goes back
    // to (2, 4).
    void OnTab(wxGridEvent& event) {
        const int rows = GetNumberRows();
        const int columns = GetNumberCols();
        // An empty grid has no cell to put the cursor on.
        if (rows == 0 || columns == 0)
            return;
        int row = GetGridCursorRow();
        int column = GetGridCursorCol();
        if (event.ShiftDown()) {
            if (--column < 0) {
                column = columns - 1;
                row = row == 0 ? rows - 1 : row - 1;
            }
        } else if (++column >= columns) {
            column = 0;
            row = row + 1 >= rows ? 0 : row + 1;
        }
        SetGridCursor(row, column);
        MakeCellVisible(row, column);
    }
};

} // namespace

CPropPageThemeGeneral::CPropPageThemeGeneral(wxWindow* parent, const std::string& report)
    : wxPanel(parent, 261) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text = new wxTextCtrl(this, IdReport, wxEmptyString, wxDefaultPosition, wxSize(520, 360),
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    text->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New")));
    // Unlike SetValue, this sends no text-changed event.
    text->ChangeValue(ShownText(report));
    text->SetInsertionPoint(0);
    sizer->Add(text, 1, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}

CPropPageThemeClasses::CPropPageThemeClasses(wxWindow* parent, const CTheme& gridTheme,
                                             const CThemeLegendData& themeLegend, const CellRect& rect,
                                             int landscapeUnit)
    : wxPanel(parent, 105), theme(gridTheme), legend(themeLegend), linearUnit(landscapeUnit) {
    wxBusyCursor wait;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    grid = new ThemeClassesCUG(this);
    grid->SetName("ThemeClassesCUG");
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Area Units:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    areaUnits = new wxChoice(this, IdAreaUnits);
    for (const char* name : AreaUnitNames)
        areaUnits->Append(name);
    // Chosen before the rows are computed, so the first areas already agree with the choice shown.
    // The index is passed on as the unit code, so the order of AreaUnitNames matters.
    const int initialUnits = linearUnit == 1 ? 1 : 0;
    areaUnits->SetSelection(initialUnits);
    row->Add(areaUnits);
    sizer->Add(row, 0, wxALL, 4);
    SetSizer(sizer);

    // Computed before CreateGrid, which needs the number of rows. Line r of the grid shows rows[r]
    // from then on.
    rows = ThemeClassRows(theme, legend, rect, linearUnit, initialUnits);
    grid->CreateGrid(static_cast<int>(rows.size()), 5);
    grid->EnableEditing(false);
    grid->SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    wxFont font(wxFontInfo(8).FaceName("Arial").Weight(wxFONTWEIGHT_EXTRALIGHT));
    grid->SetDefaultCellFont(font);
    const char* headings[5] = {"Value", "Color", "Frequency", "Exact Matches", "Area"};
    // Each column starts at a seventh of the grid's width but at least 60 pixels: 490 gives 70,
    // while 350 would give 50 and is raised to 60.
    const int width = std::max(grid->GetClientSize().GetWidth() / 7, 60);
    for (int c = 0; c < 5; ++c) {
        grid->SetColLabelValue(c, headings[c]);
        // Never narrower than the heading.
        int heading = 0;
        const wxFont labels = grid->GetLabelFont();
        grid->GetTextExtent(headings[c], &heading, nullptr, nullptr, nullptr, &labels);
        // The 16 pixels are room around the heading, so a heading 80 pixels wide gets a column of
        // at least 96.
        grid->SetColSize(c, std::max(width, heading + 16));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        grid->SetRowLabelValue(r, "^");
        grid->SetCellValue(r, 0, wxString::FromUTF8(rows[i].value));
        // The colour column holds no text; the cell's background is the sample.
        grid->SetCellBackgroundColour(r, 1, ColourFromRef(rows[i].colour));
        grid->SetCellValue(r, 2, wxString::Format("%ld", static_cast<long>(rows[i].cells)));
        grid->SetCellValue(r, 3, wxString::Format("%ld", static_cast<long>(rows[i].exactMatches)));
        grid->SetCellValue(r, 4, wxString::FromUTF8(rows[i].area));
    }
    areaUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetAreaUnits(areaUnits->GetSelection()); });
}

// Updates the choice, the stored rows and the grid together, so that CsvText writes the same areas
// and unit name as are shown. It serves both the user's choice and calls from code; setting the
// selection sends no choice event, so it does not call itself again.
void CPropPageThemeClasses::SetAreaUnits(int units) {
    areaUnits->SetSelection(units);
    SetClassAreas(rows, theme, linearUnit, units);
    for (size_t i = 0; i < rows.size(); ++i)
        grid->SetCellValue(static_cast<int>(i), 4, wxString::FromUTF8(rows[i].area));
    grid->ForceRefresh();
}

std::string CPropPageThemeClasses::CsvText() const {
    return ThemeClassesCsv(theme.Name, legend.GetUnitsName(), areaUnits->GetStringSelection().utf8_string(),
                           rows);
}

CpropSheetThemeStats::CpropSheetThemeStats(const CTheme& gridTheme, const CThemeLegendData& legend,
                                           const CellRect& rect, int linearUnit, const std::string& caption,
                                           wxWindow* parent, int firstPage)
    : theme(gridTheme) {
    // Computed over display values: a slope shown in percent has the mean of the percent values.
    stats.Compute(theme, rect, &legend);
    // Needs the computed stats and has to come before the pages, because the general page copies
    // the text into its control when it is built.
    report = ThemeStatsReport(theme, legend, stats);

    Create(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxHELP);
    wxBookCtrlBase* book = GetBookCtrl();
    generalPage = new CPropPageThemeGeneral(book, report);
    classesPage = new CPropPageThemeClasses(book, theme, legend, rect, linearUnit);
    book->AddPage(generalPage, "General Statistics");
    book->AddPage(classesPage, "Classes");
    // Any other value leaves the first page in front.
    if (firstPage == 1)
        book->SetSelection(1);
    auto* saveAs = new wxButton(this, IdSaveAs, "Save As...");
    // On the row of OK and Help.
    wxSizer* buttons = nullptr;
    if (wxSizer* inner = GetInnerSizer())
        for (wxSizerItem* item : inner->GetChildren())
            if (auto* row = dynamic_cast<wxStdDialogButtonSizer*>(item->GetSizer()))
                buttons = row;
    // Index 0 puts the button ahead of the others in the row. If the dialog has no standard button
    // row, it goes on a line of its own at the end of the inner sizer.
    if (buttons)
        buttons->Insert(0, saveAs, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    else if (wxSizer* inner = GetInnerSizer())
        inner->Add(saveAs, 0, wxALIGN_RIGHT | wxALL, 4);
    saveAs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The page is looked up at the moment of the click, so the topic follows the page in
            // front: 48 for the classes, 49 for the report.
            if (ShowHelp)
                ShowHelp(ClassesInFront() ? 48 : 49);
        },
        wxID_HELP);
    // Fits the dialog to its content, so it comes after the pages and the extra button are in
    // place; centring then uses the final size.
    LayoutDialog();
    CentreOnParent();
}

bool CpropSheetThemeStats::ClassesInFront() const {
    // GetBookCtrl is not a const method, hence the cast; nothing is changed through it.
    return const_cast<CpropSheetThemeStats*>(this)->GetBookCtrl()->GetCurrentPage() == classesPage;
}

// The page in front sets the suggested extension and the filters, and WriteTo chooses the text by
// the page too, not by the extension: saving the classes as .txt still writes the CSV text.
// Cancelling gives no path and writes nothing.
void CpropSheetThemeStats::OnSaveAs() {
    platform::FileRequest request;
    if (ClassesInFront()) {
        request.defaultExt = "csv";
        request.filter = "CSV Files (*.csv)|*.csv|Text Files (*.txt)|*.txt|CSV and Text Files "
                         "(*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||";
    } else {
        request.defaultExt = "txt";
        request.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    }
    if (const auto path = platform::GetUi().SaveFile(request))
        WriteTo(*path);
}

bool CpropSheetThemeStats::WriteTo(const std::string& path) const {
    const std::string text = ClassesInFront() ? classesPage->CsvText() : report;
    // Written beside the old file and put in its place only when whole.
    platform::FileReplacement replacement(path);
    bool ok = replacement.IsReady();
    if (ok) {
        // Binary mode keeps the report's line ends as they are. The stream is closed at the end of
        // this block, before Commit puts the file in place.
        std::ofstream file(replacement.TempPath(), std::ios::binary | std::ios::trunc);
        file << text;
        // Flushing here brings out write errors, such as a full disk, while the old file is still
        // untouched.
        ok = file && file.flush();
    }
    // After a failed write Commit is not even tried, and both kinds of failure give the same
    // message.
    if (!ok || !replacement.Commit()) {
        platform::GetUi().Message(platform::Format("Error opening %s as output", path.c_str()));
        return false;
    }
    return true;
}
