/*
 * Builds and fills the small modal dialogs and opens them for the rest of the application. The
 * simpler ones follow one path: the caller constructs the dialog, sets its public fields, then
 * calls ShowModal, which has wx call TransferDataToWindow to put those fields into the controls.
 * Controls are found by numeric id, so the ids used while building must match those used while
 * filling. The converter works differently: its rules object holds the chosen files, and each
 * browse handler changes the rules first and then redraws the edits from them.
 */
#include "Quenlor6/app/ui/AppDialogs.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/settings/FileSelectRules.h"
#include "Quenlor6/settings/ProjectPropertyRules.h"

#include "Quenlor6/app/ui/QNL4App.h"
#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The height of -1 leaves the height to wx. The parent window owns the control and deletes it, so
// callers keep only a plain pointer.
wxTextCtrl* ReadOnlyEdit(wxWindow* parent, int id, int width) {
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), wxTE_READONLY);
}

} // namespace

// About box -----------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, 100, "About Quenlor") {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, 238, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    versionEdit = ReadOnlyEdit(this, 1357, 260);
    column->Add(versionEdit, 0, wxEXPAND | wxBOTTOM, 6);
    auto* dateRow = new wxBoxSizer(wxHORIZONTAL);
    dateRow->Add(new wxStaticText(this, wxID_ANY, "Build Date:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    dateEdit = ReadOnlyEdit(this, 1358, 160);
    dateRow->Add(dateEdit, 1);
    column->Add(dateRow, 0, wxEXPAND | wxBOTTOM, 10);
    for (const char* credit : {"Fire behaviour, fire growth and fire effects analysis for landscapes.",
                               "Built on GDAL, PROJ, shapelib and wxWidgets.",
                               "Fire science from the published models cited in its libraries."})
        column->Add(new wxStaticText(this, wxID_ANY, credit), 0, wxBOTTOM, 4);
    top->Add(column, 1, wxALL, 10);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND);
    outer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(outer);
    CentreOnParent();
}

// Runs when the dialog is shown, not when it is built, so a caller may still replace VersionText
// or BuildDate after construction. ChangeValue sets the text without sending a text event.
bool CAboutDlg::TransferDataToWindow() {
    versionEdit->ChangeValue(VersionText);
    dateEdit->ChangeValue(BuildDate);
    return true;
}

void ShowAboutBox(wxWindow* parent) {
    CAboutDlg dialog(parent);
    dialog.ShowModal();
}

// Grid-file picker ----------------------------------------------------------------------------

CFileSelectDialog::CFileSelectDialog(wxWindow* parent)
    : wxDialog(parent, 305, FileSelectDefaultTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Entries come sorted from the rules; wx's own sorting would differ in case handling.
    list = new wxListBox(this, 1414, wxDefaultPosition, wxSize(260, 240), 0, nullptr,
                         wxLB_SINGLE | wxLB_ALWAYS_SB);
    sizer->Add(list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
}

// Refills the list from Folder at every showing; Clear keeps entries from an earlier showing from
// being doubled.
bool CFileSelectDialog::TransferDataToWindow() {
    SetTitle(wxString::FromUTF8(Title));
    list->Clear();
    const std::vector<std::string> names = ListGridFiles(Folder);
    for (const std::string& name : names)
        list->Append(wxString::FromUTF8(name));
    // The index found in names can be used directly in the list box, because the entries were
    // appended in the same order and the control does not sort. A negative result leaves nothing
    // selected.
    const int selected = FindEntryByPrefix(names, FileName);
    if (selected >= 0)
        list->SetSelection(selected);
    list->SetFocus();
    return true;
}

// Called by wx's own OK handling, which closes the dialog only if this returns true. It returns
// true without a selection too, so OK then closes with the FileName the caller passed in.
bool CFileSelectDialog::TransferDataFromWindow() {
    const int selected = list->GetSelection();
    if (selected != wxNOT_FOUND)
        FileName = list->GetString(static_cast<unsigned>(selected)).utf8_string();
    return true;
}

// Project properties --------------------------------------------------------------------------

namespace {

struct PropertyField {
    int id;
    const char* label;
};
// The constructor makes one label and one edit for each row, in this order. TransferDataToWindow
// fills the edits by the same ids from its own list, so a row added here needs an entry there as
// well.
constexpr PropertyField PropertyFields[] = {
    {1086, "Cell Res X:"},     {1087, "Cell Res Y:"},      {1081, "Latitude:"},
    {1088, "Num Cells East:"}, {1089, "Num Cells North:"}, {1084, "UTM East:"},
    {1082, "UTM North:"},      {1083, "UTM South:"},       {1085, "UTM West:"},
};

} // namespace

CProjectPropertyDialog::CProjectPropertyDialog(wxWindow* parent)
    : wxDialog(parent, 150, "Project Properties") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, "Landscape File:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
    fileRow->Add(ReadOnlyEdit(this, 1025, 320), 1);
    sizer->Add(fileRow, 0, wxEXPAND | wxALL, 10);
    auto* grid = new wxFlexGridSizer(2, 6, 10);
    for (const PropertyField& field : PropertyFields) {
        grid->Add(new wxStaticText(this, wxID_ANY, field.label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(ReadOnlyEdit(this, field.id, 160));
    }
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
}

// Gives null when no child has the id or when the child is not a text control.
// TransferDataToWindow uses the result unchecked, so each id it names must have been created in
// the constructor.
wxTextCtrl* CProjectPropertyDialog::GetEdit(int id) const {
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

bool CProjectPropertyDialog::TransferDataToWindow() {
    // Without a document the edits stay empty and the dialog still opens.
    if (!Document)
        return true;
    const ProjectPropertyTexts texts = MakeProjectPropertyTexts(*Document, Area);
    wxTextCtrl* file = GetEdit(1025);
    {
        // Long paths keep their start and their file name.
        wxClientDC dc(file);
        // Eight pixels are taken off the edit's inner width, with a floor of 40: a width of 320
        // leaves 312 for the path, while 30 would give 22 and is raised to 40.
        const int width = std::max(file->GetClientSize().GetWidth() - 8, 40);
        file->ChangeValue(
            wxControl::Ellipsize(wxString::FromUTF8(texts.LandscapeFile), dc, wxELLIPSIZE_MIDDLE, width));
    }
    // The pairs point into texts, so texts must stay alive until the loop below has run.
    const std::pair<int, const std::string*> values[] = {
        {1086, &texts.CellResX},     {1087, &texts.CellResY},      {1081, &texts.Latitude},
        {1088, &texts.NumCellsEast}, {1089, &texts.NumCellsNorth}, {1084, &texts.UtmEast},
        {1082, &texts.UtmNorth},     {1083, &texts.UtmSouth},      {1085, &texts.UtmWest},
    };
    for (const auto& [id, text] : values)
        GetEdit(id)->ChangeValue(wxString::FromUTF8(*text));
    SetTitle(wxString::FromUTF8(texts.Caption));
    return true;
}

// The dialog keeps plain pointers to the document and the area. ShowModal returns before the
// dialog goes away, so both need to live only as long as this call.
void ShowProjectProperties(wxWindow* parent, CQNL4Doc& document, CQuenlor2WorkArea* area) {
    CProjectPropertyDialog dialog(parent);
    dialog.Document = &document;
    dialog.Area = area;
    dialog.ShowModal();
}

void InstallAppDialogHooks() {
    // The parent is looked up at each call, not at installation, so the hook can be installed
    // before the main window exists. With no application object the parent is null.
    GetDocDialogHooks().ShowProjectProperties = [](CQNL4Doc& document, CQuenlor2WorkArea* area) {
        ShowProjectProperties(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, document, area);
    };
}

// Convert LCP to GeoTIFF ------------------------------------------------------------------------

CConvertLCPtoGeoTiffDlg::CConvertLCPtoGeoTiffDlg(wxWindow* parent)
    : wxDialog(parent, 276, "Convert LCP to GeoTIFF") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Adds a label and, under it, a read-only edit with its browse button. The lambda captures the
    // local column by reference and is used only within this constructor.
    auto row = [&](const char* label, int edit, int button) {
        column->Add(new wxStaticText(this, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 8);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(ReadOnlyEdit(this, edit, 560), 1, wxEXPAND);
        line->Add(new wxButton(this, button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxLEFT, 4);
        column->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    };
    row("Source LCP File:", 1352, 1353);
    row("Source Projection File:", 1354, 1355);
    row("Destination GeoTIFF File:", 1356, 1357);
    platform::AddOkCancelHelp(this, column, 1405, 4, nullptr, true);
    SetSizerAndFit(column);
    // A projection file cannot be picked at first; Refresh_ later sets the button to whatever the
    // rules say for the chosen source.
    FindWindow(1355)->Enable(false);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSource(); }, 1353);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseProjection(); }, 1355);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); }, 1357);
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) { wxGetApp().ShowHelpTopic(57); }, 1405);
    // A handler bound here runs before wx's own dialog handling, and as it does not skip the
    // event, OK no longer closes the dialog by itself. OnOK decides that.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// Copies the state of the rules to the controls. The edits are read-only and are not read back, so
// the rules remain the one place where the chosen paths are held.
void CConvertLCPtoGeoTiffDlg::Refresh_() {
    dynamic_cast<wxTextCtrl*>(FindWindow(1352))->ChangeValue(wxString::FromUTF8(rules.SourceFile()));
    dynamic_cast<wxTextCtrl*>(FindWindow(1354))->ChangeValue(wxString::FromUTF8(rules.ProjectionFile()));
    dynamic_cast<wxTextCtrl*>(FindWindow(1356))->ChangeValue(wxString::FromUTF8(rules.DestinationFile()));
    FindWindow(1355)->Enable(rules.ProjectionButtonEnabled());
}

void CConvertLCPtoGeoTiffDlg::OnBrowseSource() {
    platform::FileRequest request;
    request.title = "Select Source LCP file";
    request.filter = "Legacy LCP files (*.lcp)|*.lcp||";
    request.defaultExt = "lcp";
    // Cancelling the file box returns no path, and the earlier choice stays.
    const auto path = platform::GetUi().OpenFile(request);
    if (!path)
        return;
    // The controls are refreshed before the message appears, so they already show the outcome of
    // the choice while the user reads it. An empty message means there is nothing to tell.
    const std::string message = rules.ChooseSource(*path);
    Refresh_();
    if (!message.empty())
        platform::GetUi().Message(message);
}

void CConvertLCPtoGeoTiffDlg::OnBrowseProjection() {
    platform::FileRequest request;
    request.title = "Select Source Projection file";
    request.filter = "ESRI Projection Files (*.prj)|*.prj||";
    request.defaultExt = "prj";
    const auto path = platform::GetUi().OpenFile(request);
    if (!path)
        return;
    // Same order as for the source: rules, then controls, then message.
    const std::string message = rules.ChooseProjection(*path);
    Refresh_();
    if (!message.empty())
        platform::GetUi().Message(message);
}

void CConvertLCPtoGeoTiffDlg::OnBrowseDestination() {
    platform::FileRequest request;
    request.title = "Select Destination GeoTIFF file";
    request.filter = "GeoTIFF files (*.tif)|*.tif||";
    request.defaultExt = "tif";
    // Asks the save box to confirm before an existing file is chosen as the destination.
    request.overwritePrompt = true;
    const auto path = platform::GetUi().SaveFile(request);
    if (!path)
        return;
    rules.ChooseDestination(*path);
    Refresh_();
}

// The message from the rules is shown for success and failure alike. Only success ends the dialog;
// after a failure it stays open with the chosen files, so the user can change one and press OK
// again.
void CConvertLCPtoGeoTiffDlg::OnOK() {
    bool success = false;
    const std::string message = rules.Ok(success);
    platform::GetUi().Message(message);
    if (success)
        EndModal(wxID_OK);
}

void ShowConvertLcpToGeoTiff(wxWindow* parent) {
    CConvertLCPtoGeoTiffDlg dialog(parent);
    dialog.ShowModal();
}
