/*
 * Shows one 3-D window's terrain options as editable controls and writes the edits back to that
 * window. The page's constructor loads the current values through TerrainOptionsRules::Load and
 * fills the controls; ReadControls loads them afresh and lays the controls' contents over them.
 * Apply passes the result on with the window as target, then redraws the canvas and, when the
 * vector factor moved, the map. The sheet routes its Apply and OK buttons to the page. Both keep a
 * reference to the window, so it must outlive them.
 */
#include "Quenlor6/map/ui/Options3DPage.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/themes/ui/TerrainCanvas.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// A whole-number percent edit with its spin button, which steps from the edit's text.
wxSpinButton* AddPercent(wxWindow* parent, wxFlexGridSizer* grid, const char* label, int editId, int spinId,
                         int position, wxTextCtrl*& edit) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The digits filter keeps out signs and decimal points, but an empty or out-of-range number
    // can still be typed; PercentOf deals with those.
    edit = new wxTextCtrl(parent, editId, wxString::Format("%d", position), wxDefaultPosition, wxSize(70, -1),
                          0, wxTextValidator(wxFILTER_DIGITS));
    auto* spin =
        new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    AttachNumberArrows(spin, edit, TerrainPercentMin, TerrainPercentMax);
    row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(row);
    return spin;
}

// The edit's number when it holds one, else the value kept; within the spin's range.
int PercentOf(const wxTextCtrl* edit, int kept) {
    // Starting from kept is what makes the fallback work, since a text that is no number leaves
    // value as it was.
    int value = kept;
    platform::ToInt(edit->GetValue().utf8_string(), value);
    return std::clamp(value, TerrainPercentMin, TerrainPercentMax);
}

} // namespace

C3DPropertyPage::C3DPropertyPage(wxWindow* parent, C3DDialog& dialog) : wxPanel(parent), window(dialog) {
    const TerrainOptionsValues values =
        TerrainOptionsRules::Load(window.GetSettings(), window.GetVectorExaggeration(), window.GetMeshInfo());
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Builds one decimal row around a spin member of the page. Create comes first because the
    // button it makes is placed in the row afterwards. The edit stays empty here and gets its text
    // at the end of the constructor. keepZeros is the opposite of the control's trim flag, hence
    // the negation.
    const auto addDecimal = [this](wxFlexGridSizer* grid, const char* label, int editId, int spinId,
                                   CNumSpinCtrl& spin, double low, double high, double step, int decimals,
                                   bool keepZeros) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* edit = new wxTextCtrl(this, editId, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
        spin.Create(this, spinId);
        spin.SetBuddy(edit);
        spin.SetDecimals(decimals);
        spin.SetTrimTrailingZeros(!keepZeros);
        spin.SetValueRange(low, high, step);
        row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
        row->Add(spin.GetSpinButton(), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row);
        return edit;
    };

    auto* general = new wxFlexGridSizer(2, 6, 8);
    exaggerationEdit = addDecimal(general, "Vertical Exaggeration:", id3d::ExaggerationEdit,
                                  id3d::ExaggerationSpin, exaggerationSpin, 0.01, 10, 0.1, 2, true);
    general->Add(new wxStaticText(this, wxID_ANY, "Background Color:"), 0, wxALIGN_CENTER_VERTICAL);
    backgroundSwatch =
        new CColorStatic(this, id3d::BackgroundSwatch, values.BackgroundSwatch, wxSize(60, 22));
    general->Add(backgroundSwatch);
    top->Add(general, 0, wxALL, 8);

    auto* lighting = new wxStaticBoxSizer(wxVERTICAL, this, "Lighting");
    auto* lightGrid = new wxFlexGridSizer(2, 6, 8);
    lightGrid->Add(new wxStaticText(this, wxID_ANY, "Ambient Light Color:"), 0, wxALIGN_CENTER_VERTICAL);
    ambientSwatch = new CColorStatic(this, id3d::AmbientSwatch, values.AmbientSwatch, wxSize(60, 22));
    lightGrid->Add(ambientSwatch);
    lightGrid->Add(new wxStaticText(this, wxID_ANY, "Directional Light"));
    // An empty cell beside the heading; without it the Azimuth label would land in the second
    // column and shift the rows below.
    lightGrid->AddSpacer(0);
    azimuthEdit = addDecimal(lightGrid, "Azimuth:", id3d::AzimuthEdit, id3d::AzimuthSpin, azimuthSpin, 0, 360,
                             1, 0, false);
    inclinationEdit = addDecimal(lightGrid, "Angle of Inclination:", id3d::InclinationEdit,
                                 id3d::InclinationSpin, inclinationSpin, 0, 90, 1, 0, false);
    lighting->Add(lightGrid, 0, wxALL, 6);
    top->Add(lighting, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* texturing = new wxStaticBoxSizer(wxVERTICAL, this, "Texturing");
    auto* textureGrid = new wxFlexGridSizer(2, 6, 8);
    densitySpin = AddPercent(this, textureGrid, "Texture Density (%):", id3d::DensityEdit, id3d::DensitySpin,
                             values.DensityPosition, densityEdit);
    vectorSpin = AddPercent(this, textureGrid, "Vector Exaggeration (%):", id3d::VectorEdit, id3d::VectorSpin,
                            values.VectorPosition, vectorEdit);
    texturing->Add(textureGrid, 0, wxALL, 6);
    top->Add(texturing, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    auto* info = new wxStaticBoxSizer(wxVERTICAL, this, "Info");
    auto* infoGrid = new wxFlexGridSizer(2, 6, 8);
    // These boxes are filled once and no pointer to them is kept: ReadControls does not read them,
    // and a mesh change while the page is open does not show here.
    const auto addInfo = [this, infoGrid](const char* label, int id, const std::string& text) {
        infoGrid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        infoGrid->Add(new wxTextCtrl(this, id, wxString::FromUTF8(text), wxDefaultPosition, wxSize(90, -1),
                                     wxTE_READONLY));
    };
    addInfo("Max Vertices:", id3d::MaxVerticesEdit, values.MaxVertices);
    addInfo("nRows:", id3d::RowsEdit, values.Rows);
    addInfo("nCols:", id3d::ColumnsEdit, values.Columns);
    addInfo("32 Bit Indices:", id3d::Indices32Edit, values.Indices32);
    info->Add(infoGrid, 0, wxALL, 6);
    top->Add(info, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // The spins take their positions first; the edits then show the values in their shortest form.
    for (auto [spin, text] :
         {std::pair{&exaggerationSpin, &values.Exaggeration}, std::pair{&azimuthSpin, &values.Azimuth},
          std::pair{&inclinationSpin, &values.Inclination}}) {
        spin->SetValue(platform::CAtof(*text));
        // ChangeValue, unlike SetValue, sends no text event, so filling the page does not look
        // like typing. An edit left untouched hands ReadControls the very text that Load gave.
        spin->GetBuddy()->ChangeValue(wxString::FromUTF8(*text));
    }

    // A double-click changes the swatch alone; the window gets the colour only when ReadControls
    // collects it for Apply. Cancelling the chooser leaves the old colour.
    for (CColorStatic* swatch : {backgroundSwatch, ambientSwatch})
        swatch->Bind(wxEVT_LEFT_DCLICK, [swatch](wxMouseEvent&) {
            if (const auto chosen = platform::GetUi().ChooseColour(swatch->GetColor()))
                swatch->SetColor(*chosen);
        });
}

C3DPropertyPage::~C3DPropertyPage() = default;

// Decimal edits are returned as typed, with no check here against the spins' ranges, while the two
// percentages are parsed and clamped. Fields without an editable control, such as the mesh
// figures, come from the fresh load.
TerrainOptionsValues C3DPropertyPage::ReadControls() const {
    TerrainOptionsValues values =
        TerrainOptionsRules::Load(window.GetSettings(), window.GetVectorExaggeration(), window.GetMeshInfo());
    values.Exaggeration = exaggerationEdit->GetValue().utf8_string();
    values.Azimuth = azimuthEdit->GetValue().utf8_string();
    values.Inclination = inclinationEdit->GetValue().utf8_string();
    values.BackgroundSwatch = backgroundSwatch->GetColor();
    values.AmbientSwatch = ambientSwatch->GetColor();
    values.DensityPosition = PercentOf(densityEdit, values.DensityPosition);
    values.VectorPosition = PercentOf(vectorEdit, values.VectorPosition);
    return values;
}

void C3DPropertyPage::Apply() {
    const TerrainOptionsValues values = ReadControls();
    // Read before the rules write to the window, or the comparison below would see the new factor
    // on both sides.
    const double vectorBefore = window.GetVectorExaggeration();
    if (!TerrainOptionsRules::Apply(values, window.GetSettings().Exaggeration, window))
        platform::GetUi().Message("Please enter a number.");
    window.GetCanvas()->Refresh(false);
    // The map's wind vectors follow the new factor too.
    if (window.GetVectorExaggeration() != vectorBefore)
        window.GetDocument().RedrawMap();
}

// Create has to run first: it makes the book control that becomes the page's parent. The page then
// belongs to that window tree, so the sheet's pointer frees nothing.
C3DPropertySheet::C3DPropertySheet(wxWindow* parent, C3DDialog& window) {
    Create(parent, wxID_ANY, "3D Options");
    CreateButtons(wxOK | wxCANCEL | wxAPPLY | wxHELP);
    page = new C3DPropertyPage(GetBookCtrl(), window);
    GetBookCtrl()->AddPage(page, "3D Options");
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { page->Apply(); }, wxID_APPLY);
    // OK closes the sheet even if Apply reported a bad number. The handler does not skip the
    // event, so the dialog's own OK handling does not run and EndModal is called here, which
    // requires a sheet shown with ShowModal. Cancel undoes nothing that Apply has already written.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            page->Apply();
            EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(
        wxEVT_BUTTON, [&window](wxCommandEvent&) { window.ShowHelpTopic(3); }, wxID_HELP);
    LayoutDialog();
}
