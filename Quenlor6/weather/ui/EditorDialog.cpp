/*
 * Provides a plain text editor dialog and the printout that puts its text on paper or into a PDF
 * file. Buttons, typing and closing are passed to the rules object, and the dialog offers small
 * methods to read and set the text, the title, the Save button and the busy cursor. Printing
 * copies the current text into an EditorPrintout, which splits it into pages in OnPreparePrinting;
 * the page methods depend on that having run.
 */
#include "Quenlor6/weather/ui/EditorDialog.h"

#include "Quenlor6/weather/ui/EditorPictures.h"
#include "platform/wx/PrintToFile.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

EditorPrintout::EditorPrintout(std::string printed)
    : wxPrintout(EditorPrintJobName), text(std::move(printed)) {}

// Used for both measuring and drawing, so the page split fits what is printed. At 600 pixels per
// inch the height is 600 * 10 / 72 = 83 pixels; without a known resolution 72 is assumed, which
// gives 10.
wxFont EditorPrintout::PrintFont(wxDC& dc) const {
    // 10 points on the printer's own resolution.
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (ppiY <= 0)
        ppiY = 72;
    wxFont font(wxFontInfo(wxSize(0, std::max(1, ppiY * 10 / 72))).Family(wxFONTFAMILY_TELETYPE));
    (void)dc;
    return font;
}

// Works out the rows and columns of a page and splits the text accordingly. It also sets
// lineHeight, which OnPrintPage uses to step down the page.
void EditorPrintout::OnPreparePrinting() {
    wxDC* dc = GetDC();
    if (!dc)
        return;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0 || ppiY <= 0)
        ppiX = ppiY = 72;
    int pageWidth = 0, pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    dc->SetUserScale(1.0, 1.0);
    // The page in whole inches, less one inch on each side.
    const int inchesWide = pageWidth / ppiX;
    // A page of 5100 by 6600 pixels at 600 per inch counts as 8 by 11 inches, which leaves 3600 by
    // 5400 for text. With characters of 50 by 100 pixels that makes 72 columns and 54 rows.
    const int inchesHigh = pageHeight / ppiY;
    const int printWidth = std::max(1, (inchesWide - 2) * ppiX);
    const int printHeight = std::max(1, (inchesHigh - 2) * ppiY);
    dc->SetFont(PrintFont(*dc));
    wxCoord charWidth = 0, charHeight = 0;
    // One letter is enough to measure, since the font has a fixed width. The lower limits of 1
    // below keep the divisions from dividing by zero.
    dc->GetTextExtent("M", &charWidth, &charHeight);
    lineHeight = std::max(1, static_cast<int>(charHeight));
    const int rows = std::max(1, printHeight / lineHeight);
    const int columns = std::max(1, printWidth / std::max(1, static_cast<int>(charWidth)));
    pages = SplitPrintPages(text, rows, columns);
}

bool EditorPrintout::HasPage(int page) {
    return page >= 1 && page <= PageCount();
}

void EditorPrintout::GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) {
    *minPage = 1;
    *maxPage = PageCount();
    *selFrom = 1;
    *selTo = PageCount();
}

bool EditorPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    // Page numbers start at 1 while the pages vector starts at 0, so this check also protects the
    // index below. Returning false makes wxWidgets cancel the job.
    if (!dc || !HasPage(page))
        return false;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0 || ppiY <= 0)
        ppiX = ppiY = 72;
    // Device units are printer pixels: the margin is one inch.
    dc->SetUserScale(1.0, 1.0);
    dc->SetFont(PrintFont(*dc));
    dc->SetTextForeground(*wxBLACK);
    int y = ppiY;
    for (const std::string& row : pages[static_cast<size_t>(page - 1)]) {
        dc->DrawText(wxString::FromUTF8(row), ppiX, y);
        y += lineHeight;
    }
    return true;
}

CEditorDialog::CEditorDialog(wxWindow* parent)
    : wxDialog(parent, IDD_EDITOR, "Edit File", wxDefaultPosition, wxSize(720, 520),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    struct ButtonSpec {
        int id;
        const char* caption;
        const char* tip;
    };
    for (const ButtonSpec& spec :
         {ButtonSpec{IDC_EDITOR_NEW, "NEW", "New File"}, ButtonSpec{IDC_EDITOR_OPEN, "OPEN", "Open File..."},
          ButtonSpec{IDC_EDITOR_SAVE, "SAVE", "Save File"},
          ButtonSpec{IDC_EDITOR_SAVEAS, "SAVEAS", "Save File As..."},
          ButtonSpec{IDC_EDITOR_PRINT, "PRINT", "Print File..."},
          ButtonSpec{IDC_EDITOR_CHECKVALID, "CHECKVALID", "Validate Contents..."},
          ButtonSpec{IDC_EDITOR_HELP, "EDITORHELP", "Help"}}) {
        wxButton* button = MakeEditorButton(this, spec.id, spec.caption, spec.tip);
        buttons->Add(button, 0, wxRIGHT, 2);
        // Kept because EnableSave switches this button later.
        if (spec.id == IDC_EDITOR_SAVE)
            saveButton = button;
    }
    textCtrl = new wxTextCtrl(this, IDC_EDITOR_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL | wxTE_RICH2);
    textCtrl->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALL, 2);
    top->Add(textCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
    SetSizer(top);

    // The controls exist by now, and the events bound below call into the rules, so the dialog is
    // attached between the two.
    rules.Attach(this);
    Bind(wxEVT_INIT_DIALOG, &CEditorDialog::OnInit, this);
    Bind(wxEVT_CLOSE_WINDOW, &CEditorDialog::OnClose, this);
    textCtrl->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { rules.OnTextChanged(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.New(); }, IDC_EDITOR_NEW);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.Open(); }, IDC_EDITOR_OPEN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.Save(); }, IDC_EDITOR_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.SaveAs(); }, IDC_EDITOR_SAVEAS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Print(); }, IDC_EDITOR_PRINT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.ValidateContents(true); }, IDC_EDITOR_CHECKVALID);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.Help(); }, IDC_EDITOR_HELP);
    // A cancel command ends through Close as well.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { TryClose(); }, wxID_CANCEL);
    // No button carries the cancel id, so the dialog takes Escape itself, as its close box.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            TryClose();
        else
            event.Skip();
    });
}

void CEditorDialog::OnInit(wxInitDialogEvent&) {
    rules.OnInit();
}

// Closes only when the rules agree; otherwise the dialog stays open with its text.
void CEditorDialog::TryClose() {
    if (rules.Close())
        EndModal(wxID_OK);
}

void CEditorDialog::OnClose(wxCloseEvent& event) {
    // EndModal is valid only for a dialog shown modally, so any other close is left to the default
    // handling.
    if (!IsModal()) {
        event.Skip();
        return;
    }
    TryClose();
}

std::string CEditorDialog::GetText() const {
    return textCtrl->GetValue().utf8_string();
}

void CEditorDialog::SetText(const std::string& text) {
    // ChangeValue raises no text event, so text set by the program does not reach
    // rules.OnTextChanged as if it had been typed.
    textCtrl->ChangeValue(wxString::FromUTF8(text));
}

void CEditorDialog::SetTitle(const std::string& title) {
    wxDialog::SetTitle(wxString::FromUTF8(title));
}

void CEditorDialog::EnableSave(bool enable) {
    saveButton->Enable(enable);
}

void CEditorDialog::FocusText() {
    textCtrl->SetFocus();
}

// Busy cursors nest, so each true needs its own false. The wxIsBusy check makes a surplus false
// harmless.
void CEditorDialog::SetBusy(bool busy) {
    if (busy)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

// Widens the window until the longest line fits, limited by the screen, and never makes it
// narrower.
void CEditorDialog::WidenToLongestLine() {
    size_t longest = 0, column = 0;
    for (const wxUniChar ch : textCtrl->GetValue()) {
        if (ch == '\n') {
            longest = std::max(longest, column);
            column = 0;
        } else if (ch == '\t') {
            // Moves on to the next multiple of 8: a tab at column 3 leads to 8, one at column 8 to
            // 16.
            column = (column / 8 + 1) * 8;
        } else if (ch != '\r') {
            ++column;
        }
    }
    // The last line may have no line break after it, so it is counted here.
    longest = std::max(longest, column);
    // The text's fixed-width font; a few columns spare for the view's margins and scroll bar.
    const int charWidth = textCtrl->GetTextExtent("M").GetWidth();
    const int frame = GetSize().GetWidth() - textCtrl->GetClientSize().GetWidth();
    const wxRect screen = wxDisplay(this).GetClientArea();
    // With 100 columns of 8 pixels and a frame of 20 this gives 20 + 8 * 104 = 852.
    const int wanted = std::min(frame + charWidth * static_cast<int>(longest + 4), screen.GetWidth());
    if (wanted <= GetSize().GetWidth())
        return;
    SetSize(wanted, -1);
    wxPoint at = GetPosition();
    // Pulls the window back onto the screen: on one reaching from 0 to 1919, a window 852 wide at
    // x = 1500 moves to 1068. As wanted never exceeds the screen width, the upper limit cannot
    // fall below the lower one, which std::clamp requires.
    at.x = std::clamp(at.x, screen.GetLeft(), screen.GetRight() + 1 - wanted);
    Move(at);
    Layout();
}

void CEditorDialog::Print() {
    PrintText(wxPrintData(), true);
}

// Returns the number of pages printed, or 0 when the printer fails or the user cancels. The PDF
// route is taken only without a prompt, in file mode and with a file name; its result comes from
// PrintToPdfFile.
int CEditorDialog::PrintText(wxPrintData data, bool prompt) {
    // Print to file without the dialog: the toolkit's printer takes no file name of its own.
    if (!prompt && data.GetPrintMode() == wxPRINT_MODE_FILE && !data.GetFilename().empty()) {
        EditorPrintout printout(GetText());
        return PrintToPdfFile(printout, data.GetFilename().utf8_string(), data.GetPaperId());
    }
    wxPrintDialogData dialogData(data);
    dialogData.EnablePrintToFile(false);
    // The printout covers the whole text, so the print dialog offers neither a selection nor a
    // page range.
    dialogData.EnableSelection(false);
    dialogData.EnablePageNumbers(false);
    wxPrinter printer(&dialogData);
    EditorPrintout printout(GetText());
    if (!printer.Print(this, &printout, prompt))
        return 0;
    // The pages are counted during preparation, so the number is there only after Print has run.
    return printout.PageCount();
}
