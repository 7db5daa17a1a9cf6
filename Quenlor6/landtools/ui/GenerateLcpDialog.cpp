/*
 * Puts up the window in which a landscape file is assembled from eight theme grids or constants, a
 * grid definition and a projection, then saved. GenerateLcpModel holds the values and decides what
 * is enabled; the window carries data between it and the controls. Handlers that change the
 * model's choices call ReadControls first, then the model, then Refresh, so typed text survives
 * and the window follows the model. Clearing skips the read because the typed values are being
 * dropped. A successful save ends the dialog, and the caller gets the output path.
 */
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landtools/ui/LandscapeEditDialogs.h"
#include "platform/core/Ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// How a spin shows and steps its number: decimals, whether trailing zeros are dropped, and the
// limits and step for SetValueRange. Canopy base height runs from 0.1 to 50 in steps of 0.05.
struct SpinRange {
    int decimals;
    bool trim;
    double minimum, maximum, step;
};

// One theme's row: its control ids, label, picker title and constant range. The ids follow no
// fixed offset from row to row (source 1029 is followed by 1031), so they are tabled, not
// computed.
struct ThemeIds {
    int source, browse, useSource, constant, edit, spin, list;
    const char* label;
    const char* title;
    SpinRange range;
};
// The position in this table is the theme index: the control arrays, the model's themes and the
// unit texts are all addressed with it. Moving a row would attach its label and ids to another
// theme's data.
const ThemeIds Ids[8] = {
    {1025,
     1144,
     1051,
     1061,
     1172,
     1193,
     1186,
     "Elevation:",
     "Select Elevation Grid File",
     {0, false, 0, 30000, 10}},
    {1026, 1145, 1052, 1062, 1173, 1194, 1187, "Slope:", "Select Slope Grid File", {0, false, 0, 200, 1}},
    {1027, 1146, 1053, 1063, 1192, 1195, 1188, "Aspect:", "Select Aspect Grid File", {0, false, 0, 360, 1}},
    {1028,
     1147,
     1054,
     1042,
     1156,
     1158,
     1207,
     "Fuel Model:",
     "Select Fuel Model Grid File",
     {0, false, 0, 99, 1}},
    {1029,
     1148,
     1055,
     1043,
     1157,
     1159,
     1189,
     "Canopy Cover:",
     "Select Canopy Cover Grid File",
     {0, false, 0, 100, 1}},
    {1031,
     1160,
     1056,
     1046,
     1165,
     1166,
     1162,
     "Stand Height:",
     "Select Stand Height Grid File",
     {0, false, 3, 300, 1}},
    {1032,
     1069,
     1057,
     1047,
     1167,
     1168,
     1163,
     "Canopy Base Height:",
     "Select Canopy Base Height Grid File",
     {2, false, 0.1, 50, 0.05}},
    {1033,
     1161,
     1058,
     1048,
     1169,
     1170,
     1164,
     "Canopy Bulk Density:",
     "Select Canopy Bulk Density Grid File",
     {2, false, 0, 0.4, 0.01}},
};
// Columns, rows, lower-left X and Y, cell size: edit and spin ids, labels and ranges.
struct GridIds {
    int edit, spin;
    const char* label;
    SpinRange range;
};
// ReadControls, Refresh and the two SetFormat calls address these fields by position, so index 2
// must stay X and index 3 must stay Y.
const GridIds GridFields[5] = {
    {1197, 1202, "Columns:", {0, false, 0, 1000000, 1}},
    {1196, 1201, "Rows:", {0, false, 0, 1000000, 1}},
    {1198, 1204, "Lower Left X:", {6, true, 0, 1000000000, 1}},
    {1199, 1205, "Lower Left Y:", {6, true, 0, 1000000000, 1}},
    {1200, 1203, "CellSize:", {2, true, 0.01, 100000, 1}},
};
const SpinRange LatitudeRange = {0, false, -80, 80, 1};
const char* const GridFilter =
    "GeoTIFF  and ASCII GridFiles (*.tif;*.asc)|*.tif;*.asc;*.TIF;*.ASC|GeoTIFF Files "
    "(*.tif)|*.tif;*.TIF|ASCII Grid Files (*.asc)|*.asc;*.ASC|All Files (*.*)|*.*||";
const char* const LandscapeFilter =
    "GeoTIFF and LCP Files (*.tif;*.lcp)|*.tif;*.lcp;*.TIF;*.LCP|GeoTIFF files "
    "(*.tif)|*.tif;*.TIF|Landscape Files (*.lcp)|*.lcp;*.LCP||";

// Reads a whole edit as a number with a decimal point, whatever the locale. Empty or partly
// numeric text, such as "12abc", gives the fallback and not v, which a failed conversion may
// already have changed.
double Number(wxTextCtrl* text, double fallback) {
    double v = fallback;
    return text->GetValue().ToCDouble(&v) ? v : fallback;
}

// The spin beside an edit, with the edit as its buddy.
wxSpinButton* AttachSpin(wxWindow* parent, CNumSpinCtrl& spin, int id, wxTextCtrl* edit,
                         const SpinRange& range) {
    spin.Create(parent, id);
    spin.SetBuddy(edit);
    spin.SetDecimals(range.decimals);
    spin.SetTrimTrailingZeros(range.trim);
    spin.SetValueRange(range.minimum, range.maximum, range.step);
    return spin.GetSpinButton();
}

// Cuts the middle out of a path so that it fits the control and both ends stay readable. Six
// pixels are held back: a control 260 wide leaves 254 for the text. A null control, or one no
// wider than six pixels, gets the whole path.
std::string Shorten(wxWindow* control, const std::string& path) {
    const int width = control ? control->GetSize().GetWidth() - 6 : 0;
    if (width <= 0)
        return path;
    return wxControl::Ellipsize(wxString::FromUTF8(path), wxClientDC(control), wxELLIPSIZE_MIDDLE, width)
        .utf8_string();
}

} // namespace

// Controls are made and laid out first, then handlers are bound, then the model is prepared and
// shown. Refresh writes to controls from all parts of the window, so it cannot run before they
// exist.
CGenerateLCPDialog::CGenerateLCPDialog(wxWindow* parent, const std::string& sourcePath)
    : wxDialog(parent, 225, "Landscape File Generation") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* themes = new wxFlexGridSizer(6, 4, 6);
    themes->AddGrowableCol(1);
    // The sizer has six columns, so cells are added in sixes; a missing one would shift all the
    // rows after it.
    for (const char* heading : {"", "Source", "", "Use\nLCP", "Constants", "Source Units"})
        themes->Add(new wxStaticText(this, heading == std::string("Use\nLCP") ? 1416 : wxID_ANY, heading));
    for (int i = 0; i < 8; ++i) {
        // The crown fuel switch stands above the last three themes, 5 to 7. Five empty cells
        // complete its row.
        if (i == 5) {
            crown = new wxCheckBox(this, 1044, "Include Crown Fuels");
            themes->Add(crown);
            for (int k = 0; k < 5; ++k)
                themes->AddSpacer(0);
        }
        const ThemeIds& id = Ids[i];
        themes->Add(new wxStaticText(this, wxID_ANY, id.label), 0, wxALIGN_CENTER_VERTICAL);
        sourceText[i] =
            new wxTextCtrl(this, id.source, "", wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
        themes->Add(sourceText[i], 1, wxEXPAND);
        browse[i] = new wxButton(this, id.browse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        themes->Add(browse[i]);
        useSource[i] = new wxCheckBox(this, id.useSource, "");
        themes->Add(useSource[i], 0, wxALIGN_CENTER_VERTICAL);
        auto* constantRow = new wxBoxSizer(wxHORIZONTAL);
        constant[i] = new wxCheckBox(this, id.constant, "Constant:");
        value[i] = new wxTextCtrl(this, id.edit, "", wxDefaultPosition, wxSize(70, -1));
        constantRow->Add(constant[i], 0, wxALIGN_CENTER_VERTICAL);
        constantRow->Add(value[i]);
        constantRow->Add(AttachSpin(this, valueSpin[i], id.spin, value[i], id.range));
        themes->Add(constantRow);
        units[i] = new wxChoice(this, id.list);
        // The unit list ends at the first empty text, and the choice's indexes are the unit
        // numbers that the model stores.
        for (int u = 0; *GenerateLcpUnitText(i, u); ++u)
            units[i]->Append(GenerateLcpUnitText(i, u));
        themes->Add(units[i]);

        // Without ReadControls, the Refresh at the end would overwrite numbers the model has not
        // received yet. A cancelled picker leaves the theme's source as it was.
        browse[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
            ReadControls();
            platform::FileRequest request;
            request.title = Ids[i].title;
            request.filter = GridFilter;
            const auto path = platform::GetUi().OpenFile(request);
            if (path)
                model.ChooseGrid(i, *path);
            Refresh();
        });
        constant[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent& event) {
            ReadControls();
            model.SetConstant(i, event.IsChecked());
            Refresh();
        });
        useSource[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent& event) {
            ReadControls();
            model.SetUseSource(i, event.IsChecked());
            Refresh();
        });
        // Updates just this value and the source text beside it. A full Refresh would put a
        // formatted number into the edit while the user is still typing. An edit that is empty for
        // the moment leaves the last good value in the model.
        const auto constantChanged = [this, i](wxCommandEvent& event) {
            model.values.themes[i].value = Number(value[i], model.values.themes[i].value);
            sourceText[i]->ChangeValue(wxString::FromUTF8(model.SourceText(i)));
            event.Skip();
        };
        value[i]->Bind(wxEVT_TEXT, constantChanged);
        // The spin has written its new value into the edit by the time the dialog hears of it.
        Bind(wxEVT_SPIN_UP, constantChanged, id.spin);
        Bind(wxEVT_SPIN_DOWN, constantChanged, id.spin);
    }
    crown->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        ReadControls();
        model.SetIncludeCrown(event.IsChecked());
        Refresh();
    });
    top->Add(themes, 0, wxALL | wxEXPAND, 8);

    auto* general = new wxStaticBoxSizer(wxVERTICAL, this, "General");
    auto* fields = new wxFlexGridSizer(4, 4, 6);
    // Adds one labelled edit and its spin as two cells of the four-column sizer, so two fields
    // share a line, and returns the edit for the caller to keep.
    auto field = [&](int id, int spinId, const char* label, CNumSpinCtrl& spin, const SpinRange& range) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* text = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(120, -1));
        row->Add(text);
        row->Add(AttachSpin(this, spin, spinId, text, range));
        fields->Add(row);
        return text;
    };
    for (int k = 0; k < 5; ++k)
        grid[k] = field(GridFields[k].edit, GridFields[k].spin, GridFields[k].label, gridSpin[k],
                        GridFields[k].range);
    latitude = field(1181, 1182, "Latitude:", latitudeSpin, LatitudeRange);
    // Six decimals would switch to exponent notation from a million up and lose the metres of a
    // northing: the corner is written whole.
    gridSpin[2].SetFormat("%.15g");
    gridSpin[3].SetFormat("%.15g");
    fields->Add(new wxStaticText(this, wxID_ANY, "Grid Distance Units:"), 0, wxALIGN_CENTER_VERTICAL);
    gridUnits = new wxChoice(this, 1183);
    for (int u = 0; u < 3; ++u)
        gridUnits->Append(GenerateLcpGridUnitText(u));
    fields->Add(gridUnits);
    general->Add(fields);
    general->Add(new wxStaticText(this, wxID_ANY, "Description"));
    description = new wxTextCtrl(this, 1185, "");
    description->SetMaxLength(256);
    general->Add(description, 0, wxEXPAND);
    top->Add(general, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* files = new wxFlexGridSizer(3, 4, 6);
    files->AddGrowableCol(1);
    sourceButton = new wxButton(this, 1177, "Source Landscape File");
    sourceShown = new wxTextCtrl(this, 1178, "", wxDefaultPosition, wxSize(300, -1), wxTE_READONLY);
    files->Add(sourceButton);
    files->Add(sourceShown, 1, wxEXPAND);
    files->AddSpacer(0);
    files->Add(new wxStaticText(this, wxID_ANY, "Projection File: "), 0, wxALIGN_CENTER_VERTICAL);
    projectionShown = new wxTextCtrl(this, 1361, "", wxDefaultPosition, wxSize(300, -1), wxTE_READONLY);
    files->Add(projectionShown, 1, wxEXPAND);
    projectionButton = new wxButton(this, 1362, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    files->Add(projectionButton);
    top->Add(files, 0, wxALL | wxEXPAND, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    clearButton = new wxButton(this, 1206, "Clear Fields");
    buttons->Add(clearButton);
    buttons->Add(new wxButton(this, 1184, "Help"), 0, wxLEFT, 6);
    buttons->AddStretchSpacer();
    auto* save = new wxButton(this, wxID_OK, "Save As...");
    save->SetDefault();
    buttons->Add(save);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
    top->Add(buttons, 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    sourceButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        platform::FileRequest request;
        request.title = "Select Landscape File to Load";
        request.filter = LandscapeFilter;
        request.overwritePrompt = false;
        if (const auto path = platform::GetUi().OpenFile(request))
            model.LoadSource(*path);
        Refresh();
    });
    projectionButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        platform::FileRequest request;
        request.title = "Select a Projection File";
        request.filter = "ESRI Projection Files (*.prj)|*.prj;*.PRJ||";
        request.overwritePrompt = false;
        if (const auto path = platform::GetUi().OpenFile(request))
            model.SetProjectionFile(*path);
        Refresh();
    });
    clearButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        model.ClearFields();
        Refresh();
    });
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) { ShowLandtoolsHelp(40); }, 1184);
    // This button has the id wxID_OK, but its handler does not skip the event, so the default
    // closing does not take place: a cancelled picker or a failed save leaves the dialog open.
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); });

    // Lets the model shorten a path to the width of a theme's edit. It is set after
    // SetSizerAndFit, when the edits have their laid-out widths, and before the first Refresh asks
    // for source texts.
    model.compactPath = [this](int theme, const std::string& path) {
        return Shorten(sourceText[theme], path);
    };
    model.UpdateGridDefinition();
    if (!sourcePath.empty()) {
        // Set before the load, so that LoadSource already runs with the flag in place.
        model.sourceFromOpener = true;
        model.LoadSource(sourcePath);
        // Opened on a landscape: that source stays for the dialog's life.
        sourceButton->Disable();
        clearButton->Disable();
    }
    Refresh();
}

// Copies typed and picked values into the model. Check boxes, source paths and the projection are
// not read here, because their own handlers pass them on.
void CGenerateLCPDialog::ReadControls() {
    for (int i = 0; i < 8; ++i) {
        model.values.themes[i].value = Number(value[i], model.values.themes[i].value);
        // wx reports no selection as -1, which is stored as unit 0.
        model.values.themes[i].units = std::max(0, units[i]->GetSelection());
    }
    GenerateLcpGrid& g = model.values.grid;
    // Numbers that cannot be edited stay as the model has them. Reading them back could lose
    // digits: a cell size shown with two decimals would return rounded.
    if (model.gridDefinitionEditable) {
        // Columns and rows are cut to whole numbers, so a typed 100.7 becomes 100.
        g.columns = static_cast<int>(Number(grid[0], g.columns));
        g.rows = static_cast<int>(Number(grid[1], g.rows));
        g.lowerLeftX = Number(grid[2], g.lowerLeftX);
        g.lowerLeftY = Number(grid[3], g.lowerLeftY);
        g.cellSize = Number(grid[4], g.cellSize);
    }
    g.latitude = Number(latitude, g.latitude);
    model.values.gridUnits = std::max(0, gridUnits->GetSelection());
    model.values.description = description->GetValue().utf8_string();
}

// Copies the model into the controls. It hides wxWindow::Refresh, so calling Refresh() on this
// dialog does this and is not a plain repaint request. Edits are overwritten, which is why
// ReadControls comes first where their text matters.
void CGenerateLCPDialog::Refresh() {
    for (int i = 0; i < 8; ++i) {
        const GenerateLcpThemeEnabling e = model.Enabling(i);
        const GenerateLcpTheme& t = model.values.themes[i];
        sourceText[i]->ChangeValue(wxString::FromUTF8(model.SourceText(i)));
        browse[i]->Enable(e.browse);
        useSource[i]->Enable(e.useSource);
        useSource[i]->SetValue(t.useSource);
        constant[i]->Enable(e.constantBox);
        constant[i]->SetValue(t.constant);
        value[i]->Enable(e.constantEdit);
        valueSpin[i].GetSpinButton()->Enable(e.constantEdit);
        valueSpin[i].SetValue(t.value);
        units[i]->Enable(e.units);
        // A stored unit past the end of the list shows the last one: unit 5 in a list of three
        // selects index 2. An empty list gives -1, which selects nothing.
        units[i]->SetSelection(std::min<int>(t.units, static_cast<int>(units[i]->GetCount()) - 1));
    }
    crown->SetValue(model.values.includeCrown);
    const GenerateLcpGrid& g = model.values.grid;
    const double gridValues[5] = {static_cast<double>(g.columns), static_cast<double>(g.rows), g.lowerLeftX,
                                  g.lowerLeftY, g.cellSize};
    for (int k = 0; k < 5; ++k) {
        gridSpin[k].SetValue(gridValues[k]);
        grid[k]->Enable(model.gridDefinitionEditable);
        gridSpin[k].GetSpinButton()->Enable(model.gridDefinitionEditable);
    }
    latitudeSpin.SetValue(g.latitude);
    gridUnits->SetSelection(model.values.gridUnits);
    description->ChangeValue(wxString::FromUTF8(model.values.description));
    sourceShown->ChangeValue(wxString::FromUTF8(Shorten(sourceShown, model.values.sourcePath)));
    projectionShown->ChangeValue(wxString::FromUTF8(model.values.projectionFile));
    projectionButton->Enable(g.extentEstablished);
}

// Reads the controls itself, so it also works when called without OnSaveAs. SaveAs gives 0 on
// success, which closes the dialog; any other result keeps the window open, refreshed from the
// model, for another try.
void CGenerateLCPDialog::SaveTo(const std::string& path) {
    ReadControls();
    wxBusyCursor wait;
    if (model.SaveAs(path) == 0)
        EndModal(wxID_OK);
    else
        Refresh();
}

void CGenerateLCPDialog::OnSaveAs() {
    ReadControls();
    platform::FileRequest request;
    request.title = "Select Destination Landscape File Name";
    request.filter = LandscapeFilter;
    request.defaultExt = "tif";
    if (const auto path = platform::GetUi().SaveFile(request))
        SaveTo(*path);
}

// A path is given when the dialog ended with OK and the model says that a file was created;
// otherwise the result is empty.
std::optional<std::string> ShowGenerateLcpDialog(wxWindow* parent, const std::string& sourcePath) {
    CGenerateLCPDialog dialog(parent, sourcePath);
    if (dialog.ShowModal() == wxID_OK && dialog.Model().created)
        return dialog.Model().outputPath;
    return std::nullopt;
}

// The document's own landscape file goes in as the source, so a document that has one gets the
// dialog with its source and clear buttons disabled. The top window is looked up at each call, not
// at installation.
void InstallGenerateLcpDialog(std::function<void(const std::string& path)> openLandscapeInNewDocument) {
    DocDialogHooks& hooks = GetDocDialogHooks();
    hooks.BuildLandscape = [](CQNL4Doc& document) {
        return ShowGenerateLcpDialog(wxTheApp->GetTopWindow(), document.LandscapeFile);
    };
    hooks.OpenLandscapeInNewDocument = std::move(openLandscapeInNewDocument);
}
