/*
 * Lets the user edit ramps at three levels: the list of ramps, the colours of one ramp, and the
 * two end colours or the relative lengths of a ramp. The dialogs work on pending values held in a
 * list, a rules object, swatches or text fields, and ApplyOk moves them to the caller's data or to
 * public fields, so Cancel drops them. CColorRampsDialog opens CRampColorsDialog on an element of
 * its own working list, which means a ramp edited there still needs OK in the outer dialog to
 * reach the caller.
 */
#include "Quenlor6/themes/ui/ColorRampDialogs.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/themes/ui/ColorControls.h"

#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"
#include "platform/wx/ReorderButtons.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

namespace {

// The two list dialogs share the add, edit and delete ids. This works because each binds its
// handlers on its own window.
enum {
    IdDelete = 1105,
    IdAdd = 1106,
    IdEdit = 1107,
    IdRampList = 1104,
    IdColourList = 1110,
    IdHelp = 1184,
    IdRampHelp = 1097,
    IdBottomSwatch = 1020,
    IdTopSwatch = 1021,
    IdStartEdit = 1025,
    IdEndEdit = 1026,
    IdStartSpin = 1032,
    IdEndSpin = 1033,
};

} // namespace

// Manage Color Ramps ---------------------------------------------------------------------------

CColorRampsDialog::CColorRampsDialog(wxWindow* parent, ColorRampList& rampList)
    : wxDialog(parent, wxID_ANY, "Manage Color Ramps"), ramps(rampList) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Color Ramps:"), 0, wxBOTTOM, 2);
    list = new CColorRampListBox(this, IdRampList, wxSize(240, 260));
    left->Add(list, 1, wxEXPAND);
    row->Add(left, 1, wxEXPAND | wxALL, 6);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IdAdd, "Add New"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, IdEdit, "Edit"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, IdDelete, "Delete"), 0, wxEXPAND | wxALL, 3);
    side->AddStretchSpacer();
    side->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, IdHelp, "Help"), 0, wxEXPAND | wxALL, 3);
    row->Add(side, 0, wxEXPAND | wxALL, 6);
    top->Add(row, 1, wxEXPAND);
    SetSizerAndFit(top);

    // From here on the buttons change the list's own vector. The caller's list is held by
    // reference and must outlive the dialog, since ApplyOk writes to it.
    list->SetRamps(ColorRampsRules::Open(ramps));
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEdit(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddNew(); }, IdAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IdEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IdDelete);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // ShowHelp is assigned after construction, so it is tested at the click. Calling an
            // empty std::function would throw.
            if (ShowHelp)
                ShowHelp(6);
        },
        IdHelp);
    platform::BindOkWhen(this, [this] {
        ApplyOk();
        return true;
    });
}

// A new ramp starts with a single colour and goes to the end, so the indexes of the existing ramps
// stay the same. The code does not select it.
void CColorRampsDialog::OnAddNew() {
    CColorRamp ramp;
    ramp.SetColors({ColorRampsRules::NewRampColour});
    list->Ramps().push_back(ramp);
    list->Reload();
}

// The inner dialog gets the address of a vector element. That address holds because the dialog is
// modal and the vector is not resized while it is open; an insert or erase in that time could
// leave the pointer dangling. The number of ramps stays the same, so a redraw is enough and the
// count need not be set again.
void CColorRampsDialog::OnEdit() {
    const int selection = list->GetSelection();
    // With no row selected GetSelection gives -1, which must be caught before the cast to size_t
    // turns it into a huge index.
    if (selection < 0 || selection >= static_cast<int>(list->Ramps().size()))
        return;
    CRampColorsDialog dialog(this, &list->Ramps()[static_cast<size_t>(selection)]);
    if (dialog.ShowModal() == wxID_OK)
        list->RefreshAll();
}

void CColorRampsDialog::OnDelete() {
    const int selection = list->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(list->Ramps().size()))
        return;
    if (platform::GetUi().Message("Delete the selected color ramp?", "Quenlor6", platform::MsgButtons::YesNo,
                                  platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return;
    list->Ramps().erase(list->Ramps().begin() + selection);
    // The selection is cleared before the count shrinks. With three ramps and index 2 deleted,
    // only indexes 0 and 1 remain, and the old selection would point past the end.
    list->SetSelection(wxNOT_FOUND);
    list->Reload();
}

void CColorRampsDialog::ApplyOk() {
    ColorRampsRules::Save(ramps, list->Ramps());
}

// Select Ramp Colors ---------------------------------------------------------------------------

CRampColorsDialog::CRampColorsDialog(wxWindow* parent, CColorRamp* editedRamp)
    : wxDialog(parent, wxID_ANY, "Select Ramp Colors"), ramp(editedRamp), rules(editedRamp) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Colors:"), 0, wxBOTTOM, 2);
    list = new CColorListBox(this, IdColourList, wxSize(150, 330));
    left->Add(list, 1, wxEXPAND);
    row->Add(left, 1, wxEXPAND | wxALL, 6);
    auto* moves = new wxBoxSizer(wxVERTICAL);
    platform::AddReorderButtons(this, moves, [this](platform::ReorderMove move) { OnMove(move); });
    row->Add(moves, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IdAdd, "Add Color"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, IdEdit, "Edit Color"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, IdDelete, "Delete Color"), 0, wxEXPAND | wxALL, 3);
    side->AddStretchSpacer();
    side->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxALL, 3);
    side->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxALL, 3);
    row->Add(side, 0, wxEXPAND | wxALL, 6);
    top->Add(row, 1, wxEXPAND);
    SetSizerAndFit(top);

    // The first fill comes after the list exists and shows the colours and selection the rules
    // object took from the ramp.
    ShowColours();
    // The rules object holds the selection that the buttons act on, so a click in the list has to
    // be passed to it.
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { rules.Select(list->GetSelection()); });
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        // The row is selected in the rules first, because OnEditColour reads the selection from
        // there and not from the list.
        rules.Select(list->GetSelection());
        OnEditColour();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddColour(); }, IdAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditColour(); }, IdEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteColour(); }, IdDelete);
    platform::BindOkWhen(this, [this] {
        ApplyOk();
        return true;
    });
}

// Copies the state of the rules to the list, and so has to follow every change made to them. The
// colours go first, because the selected index must lie within the new item count.
void CRampColorsDialog::ShowColours() {
    list->SetColours(rules.Colours());
    list->SetSelection(rules.Selection());
}

// The list is given the selection read back from the rules, not the index passed in, so the two
// agree whatever the rules made of it.
void CRampColorsDialog::Select(int index) {
    rules.Select(index);
    list->SetSelection(rules.Selection());
}

// When the rules refuse another colour, neither the list nor the chooser is touched. Otherwise the
// new colour is shown before the chooser opens, and the chooser works on the selection the rules
// hold at that point.
void CRampColorsDialog::OnAddColour() {
    if (!rules.Add())
        return;
    ShowColours();
    OnEditColour(); // Cancel in the chooser keeps the grey
}

void CRampColorsDialog::OnEditColour() {
    if (rules.Selection() < 0)
        return;
    // The chooser starts at the present colour. An empty result means nothing was picked, and the
    // rules and the list stay as they are.
    if (const auto chosen =
            platform::GetUi().ChooseColour(rules.Colours()[static_cast<size_t>(rules.Selection())])) {
        rules.SetSelectedColour(*chosen);
        ShowColours();
    }
}

void CRampColorsDialog::OnDeleteColour() {
    if (rules.Delete())
        ShowColours();
}

void CRampColorsDialog::OnMove(platform::ReorderMove move) {
    // The busy cursor lasts until this object goes out of scope, so it also covers the redraw.
    wxBusyCursor wait;
    if (rules.Move(move))
        ShowColours();
}

void CRampColorsDialog::ApplyOk() {
    // The working colours reach the ramp here and nowhere else in this class. The outer dialog
    // redraws its list after ShowModal returns wxID_OK.
    rules.Store(ramp);
}

// Set Color Ramp -------------------------------------------------------------------------------

CRampDialog::CRampDialog(wxWindow* parent, uint32_t top, uint32_t bottom)
    : wxDialog(parent, wxID_ANY, "Set Color Ramp"), TopColor(top), BottomColor(bottom) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 12);
    // The grid has two columns and fills row by row, so both captions must be added before both
    // swatches to stand above them.
    grid->Add(new wxStaticText(this, wxID_ANY, "Top Color"));
    grid->Add(new wxStaticText(this, wxID_ANY, "Bottom Color"));
    topSwatch = new CColorStatic(this, IdTopSwatch, top, wxSize(60, 30));
    bottomSwatch = new CColorStatic(this, IdBottomSwatch, bottom, wxSize(60, 30));
    grid->Add(topSwatch);
    grid->Add(bottomSwatch);
    sizer->Add(grid, 0, wxALL, 10);
    platform::AddOkCancelHelp(this, sizer, IdRampHelp, 4, nullptr);
    SetSizerAndFit(sizer);

    topSwatch->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        PickTop();
        event.Skip();
    });
    bottomSwatch->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        PickBottom();
        event.Skip();
    });
    platform::BindOkWhen(this, [this] {
        ApplyOk();
        return true;
    });
}

// The swatch itself holds the pending colour. A second pick therefore starts from the first one,
// while TopColor keeps its old value until OK.
void CRampDialog::PickTop() {
    if (const auto chosen = platform::GetUi().ChooseColour(topSwatch->GetColor()))
        topSwatch->SetColor(*chosen);
}

void CRampDialog::PickBottom() {
    if (const auto chosen = platform::GetUi().ChooseColour(bottomSwatch->GetColor()))
        bottomSwatch->SetColor(*chosen);
}

void CRampDialog::ApplyOk() {
    TopColor = topSwatch->GetColor();
    BottomColor = bottomSwatch->GetColor();
}

// Set Relative Length Ramp ---------------------------------------------------------------------

CRampRelLengthDialog::CRampRelLengthDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Set Relative Length Ramp") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    const wxTextValidator digits(wxFILTER_DIGITS);
    // Builds one row of label, field and arrows for the three-column grid. The control pointers
    // are passed by reference so that the lambda fills the class members.
    auto addRow = [&](const char* label, int editId, int spinId, wxTextCtrl*& edit, wxSpinButton*& spin) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        edit = new wxTextCtrl(this, editId, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0, digits);
        grid->Add(edit);
        spin =
            new wxSpinButton(this, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
        AttachNumberArrows(spin, edit, 1, 100);
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    };
    addRow("Start Value", IdStartEdit, IdStartSpin, startEdit, startSpin);
    addRow("End Value", IdEndEdit, IdEndSpin, endEdit, endSpin);
    sizer->Add(grid, 0, wxALL, 10);
    platform::AddOkCancelHelp(this, sizer, IdRampHelp, 4, nullptr);
    SetSizerAndFit(sizer);
    platform::BindOkWhen(this, [this] { return ApplyOk(); });
}

// wxWidgets calls this when the dialog is initialised for showing, so the caller can set the
// values after construction. They are clamped for display: 0 shows as 1 and 250 as 100, while the
// fields themselves stay unchanged until OK. ChangeValue sends no text event, so the arrows are
// synchronised by hand once the texts are in place.
bool CRampRelLengthDialog::TransferDataToWindow() {
    startEdit->ChangeValue(wxString::Format("%d", std::clamp(StartValue, 1, 100)));
    endEdit->ChangeValue(wxString::Format("%d", std::clamp(EndValue, 1, 100)));
    SyncArrows(startSpin);
    SyncArrows(endSpin);
    return true;
}

// Both numbers are read and checked as a pair against CellCount before either is stored. A refused
// range shows the message, returns false to keep the dialog open and leaves StartValue and
// EndValue as they were.
bool CRampRelLengthDialog::ApplyOk() {
    const int start = WholeNumberIn(startEdit, 1, 100, std::clamp(StartValue, 1, 100));
    const int end = WholeNumberIn(endEdit, 1, 100, std::clamp(EndValue, 1, 100));
    if (!RelLengthRangeAccepted(start, end, CellCount)) {
        platform::GetUi().Message(RelLengthRangeError);
        return false;
    }
    StartValue = start;
    EndValue = end;
    return true;
}
