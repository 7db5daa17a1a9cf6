/*
 * Builds the edits, file rows and buttons that the set-up pages share, and moves values between
 * edits and variables. Reading goes through the ExchangeInt and ExchangeDouble overloads, which
 * leave the target untouched when they refuse the text; ReadInts applies them to a table of
 * fields. Writing uses ChangeValue, which sends no change event, so the spin arrows are synced
 * separately. Windows made here belong to their parent, while a returned sizer must be added to a
 * layout by the caller.
 */
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>

#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>

using platform::OleDateTime;

// The edit is created before its arrows, so it also comes first in the tab order. The buddy is set
// last, once the format is in place.
SpinEdit::SpinEdit(wxWindow* parent, int editId, int spinId, int width) {
    edit = new wxTextCtrl(parent, editId, "", wxDefaultPosition, wxSize(width, -1));
    arrows.Create(parent, spinId);
    spin = arrows.GetSpinButton();
    sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    // Whole numbers stay whole; a typed fraction keeps its digits when stepped.
    arrows.SetFormat("%.15g");
    arrows.SetAnnounceSteps(true);
    arrows.SetBuddy(edit);
}

// A value outside the range is dropped without notice and the edit keeps its text, so SetRange has
// to be called first. With a range of 1 to 8, 12 changes nothing.
void SpinEdit::SetPosition(int position) {
    const NumSpinSettings& range = arrows.Settings();
    if (position >= range.MinValue && position <= range.MaxValue)
        arrows.SetValue(position);
}

void SpinEdit::SetText(const std::string& text) {
    edit->ChangeValue(wxString::FromUTF8(text));
    // ChangeValue sends no event, so the arrows have to be told of the new text.
    arrows.SyncArrows();
}

void SpinEdit::Enable(bool enable) {
    edit->Enable(enable);
    spin->Enable(enable);
}

namespace {

// The message comes first because it takes the focus; the edit then gets it back with its text
// selected, so that typing replaces the refused entry.
void Refuse(wxTextCtrl* edit, const std::string& message) {
    platform::GetUi().Message(message);
    edit->SetFocus();
    edit->SelectAll();
}

} // namespace

// Both limits are allowed values. With 1 to 8, typing 9 shows the range message and `value` keeps
// its old number.
bool ExchangeInt(wxTextCtrl* edit, int& value, int minimum, int maximum) {
    int typed = 0;
    if (!ParseTypedInteger(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterIntegerText);
        return false;
    }
    if (typed < minimum || typed > maximum) {
        Refuse(edit, platform::Format(IntegerRangeFormat, minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}

// For integers without limits: only text that does not parse is refused.
bool ExchangeInt(wxTextCtrl* edit, int& value) {
    int typed = 0;
    if (!ParseTypedInteger(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterIntegerText);
        return false;
    }
    value = typed;
    return true;
}

bool ExchangeDouble(wxTextCtrl* edit, double& value) {
    double typed = 0;
    if (!platform::ToDouble(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterNumberText);
        return false;
    }
    value = typed;
    return true;
}

bool ExchangeDouble(wxTextCtrl* edit, double& value, double minimum, double maximum) {
    double typed = 0;
    // Reads into a local first, so a number that parses but lies out of range never reaches
    // `value`. The inner call has already shown its message when it fails.
    if (!ExchangeDouble(edit, typed))
        return false;
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too.
    if (!(typed >= minimum && typed <= maximum)) {
        Refuse(edit, platform::Format(NumberRangeFormat, minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}

// wxRB_GROUP opens a new group; radio buttons created next on the same parent join it until
// another one carries the style.
wxRadioButton* GroupRadio(wxWindow* parent, int id, const char* text) {
    return new wxRadioButton(parent, id, text, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
}

void AddStacked(wxSizer* box, std::initializer_list<wxWindow*> controls) {
    for (wxWindow* control : controls)
        box->Add(control, 0, wxALL, 2);
}

wxBoxSizer* FileRow(MenuButton* button, wxTextCtrl* path) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(button, 0, wxRIGHT, 4);
    row->Add(path, 1, wxEXPAND);
    return row;
}

wxTextCtrl* PathEdit(wxWindow* parent, int id, int width) {
    return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(width, -1), wxTE_READONLY);
}

wxBoxSizer* RunNameRow(wxWindow* parent, wxTextCtrl*& nameEdit) {
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(parent, wxID_ANY, "Run Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    nameEdit = new wxTextCtrl(parent, 1055, "", wxDefaultPosition, wxSize(300, -1));
    nameRow->Add(nameEdit, 1);
    return nameRow;
}

wxFlexGridSizer* FuelFileRows::MakeFuelFileRows(wxWindow* parent) {
    // Two columns, with gaps of 4 between rows and 6 between columns; the second column, which
    // holds the paths, takes the spare width.
    auto* files = new wxFlexGridSizer(2, 4, 6);
    files->AddGrowableCol(1);
    fmsButton = new MenuButton(parent, 1477, "Fuel Moisture File",
                               {{ID_OPEN_FMS, "&Open FMS File"},
                                {ID_CREATE_FMS, "&Create FMS File"},
                                {ID_EDIT_FMS, "&Edit FMS File"}});
    fmsPath = PathEdit(parent, 1056);
    files->Add(fmsButton, 0, wxEXPAND);
    files->Add(fmsPath, 1, wxEXPAND);
    customFuelsCheck = new wxCheckBox(parent, 1045, "Use Custom Fuels (*.fmd)");
    files->Add(customFuelsCheck, 0, wxALIGN_CENTER_VERTICAL);
    // Fills the cell beside the check box. Without it the fuel model button would land there and
    // the last row would be shifted.
    files->AddSpacer(0);
    fmdButton = new MenuButton(parent, 1478, "Fuel Model File",
                               {{ID_OPEN_FMD, "&Open FMD File..."}, {ID_EDIT_FMD, "&Edit FMD File"}});
    fmdPath = PathEdit(parent, 1027);
    files->Add(fmdButton, 0, wxEXPAND);
    files->Add(fmdPath, 1, wxEXPAND);
    return files;
}

void FuelFileRows::ShowFuelFiles(const std::string& moistureFile, const std::string& customFuelsFile,
                                 bool useCustomFuels) {
    ShowPathEnd(fmsPath, moistureFile);
    ShowPathEnd(fmdPath, customFuelsFile);
    // Setting a check box from code sends no click event, so showing the files does not count as
    // an edit.
    customFuelsCheck->SetValue(useCustomFuels);
}

void ShowPathEnd(wxTextCtrl* box, const std::string& path) {
    // The text is rewritten only when it differs; the end is scrolled into view and the tip
    // renewed either way.
    if (box->GetValue().utf8_string() != path)
        box->ChangeValue(wxString::FromUTF8(path));
    box->SetInsertionPointEnd();
    box->SetToolTip(wxString::FromUTF8(path));
}

// Has to run before EnableIgnitionMenu, which sets its test on the button created here.
void IgnitionFileRow::MakeIgnitionRow(wxWindow* parent, const char* text) {
    ignitionButton = new MenuButton(parent, 1480, text,
                                    {{CmdOpenIgnitionFile, "&Open Ignitions File..."},
                                     {CmdLoadCurrentShape, "&Load Current Shape"},
                                     {CmdClearIgnitionFile, "&Clear Ignitions File"}});
    ignitionPath = PathEdit(parent, 1243, 300);
}

// Has to run before EnableBarrierMenu for the same reason. The button's id is the caller's, while
// the other two ids are fixed.
void BarrierFileRow::MakeBarrierRow(wxWindow* parent, int buttonId) {
    barrierButton = new MenuButton(
        parent, buttonId, "Barriers File",
        {{CmdOpenBarrierFile, "&Open Barriers File..."}, {CmdClearBarrierFile, "&Clear Barriers File"}});
    barrierPath = PathEdit(parent, 1246, 300);
    fillBarriers = new wxCheckBox(parent, 1337, "Fill Barriers");
}

// The arrows are not tied to the edit yet: the caller still has to set the buddy, as
// SetUpSpotProbability does. The caller also owns the spinner and must keep it as long as its
// button is in use.
wxBoxSizer* NumSpinRow(wxWindow* parent, int editId, int spinId, wxTextCtrl*& edit,
                       std::unique_ptr<CNumSpinCtrl>& spinner) {
    edit = new wxTextCtrl(parent, editId, "", wxDefaultPosition, wxSize(60, -1));
    spinner = std::make_unique<CNumSpinCtrl>();
    spinner->Create(parent, spinId);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(spinner->GetSpinButton(), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    return row;
}

void LabelledRow(wxWindow* parent, wxFlexGridSizer* grid, const char* text, wxSizer* control) {
    grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
}

SelectionButtons MakeSelectionButtons(wxWindow* parent, int selectId, int removeId, bool stacked) {
    SelectionButtons buttons;
    buttons.selectAll = new wxButton(parent, selectId, "Select All");
    buttons.removeAll = new wxButton(parent, removeId, "Remove All");
    if (!stacked) {
        buttons.sizer = SideBySide(buttons.selectAll, buttons.removeAll, 12);
        return buttons;
    }
    buttons.sizer = new wxBoxSizer(wxVERTICAL);
    // Expanding both buttons gives them the width of the wider one.
    buttons.sizer->Add(buttons.selectAll, 0, wxEXPAND | wxBOTTOM, 6);
    buttons.sizer->Add(buttons.removeAll, 0, wxEXPAND);
    return buttons;
}

// The format, range and buddy are set before the value, so that it is written into the edit in its
// final form. Trailing zeros stay: 0.5 reads 0.500.
void SetUpSpotProbability(CNumSpinCtrl& spinner, wxTextCtrl* edit, double value) {
    spinner.SetDecimals(3);
    spinner.SetTrimTrailingZeros(false);
    spinner.SetValueRange(0, 1, 0.001);
    spinner.SetBuddy(edit);
    spinner.SetValue(value);
}

void PutSpotProbability(CNumSpinCtrl& spinner, double value) {
    PutExactDecimals(spinner, value, "%.3f");
}

void PutExactDecimals(CNumSpinCtrl& spinner, double value, const char* fmt) {
    // The spinner first writes the value in its own format, and the exact text replaces it only if
    // the two differ. With "%.3f", 0.1234 would first read 0.123 and then 0.1234; 0.25 needs no
    // second write if the spinner already shows 0.250.
    spinner.SetValue(value);
    wxTextCtrl* edit = spinner.GetBuddy();
    const std::string exact = platform::FormatExact(fmt, value);
    // A spinner without a buddy has no text to correct.
    if (edit && edit->GetValue().utf8_string() != exact) {
        edit->ChangeValue(wxString::FromUTF8(exact));
        spinner.SyncArrows();
    }
}

// `selection` is captured by reference, so the variable must outlive the list's handler.
void BindChoice(wxChoice* list, int& selection, std::function<void()> edited) {
    list->Bind(wxEVT_CHOICE, [list, &selection, edited = std::move(edited)](wxCommandEvent&) {
        selection = list->GetSelection();
        edited();
    });
}

// The text shows the value even when it is out of range; SetPosition then leaves that text alone.
void PutInt(SpinEdit& spin, int value) {
    spin.SetText(platform::Format("%d", value));
    spin.SetPosition(value);
}

// Call this before PutInts, since positions are checked against the ranges set here.
void SetRanges(std::span<const SpinField> fields) {
    for (const SpinField& field : fields)
        field.spin->SetRange(field.minimum, field.maximum);
}

void PutInts(std::span<const SpinField> fields) {
    for (const SpinField& field : fields) {
        // `number` decides the kind of field: when it is set, `value` is not read and may be null.
        if (!field.number) {
            PutInt(*field.spin, *field.value);
            continue;
        }
        // No SetPosition here: it takes an int and would drop the decimals. SetText already syncs
        // the arrows.
        field.spin->SetText(platform::ExactDecimal(*field.number));
    }
}

// Not all or nothing: fields before the refused one have already been stored. If the second of
// three is refused, the first holds its new value and the third its old one.
bool ReadInts(std::span<const SpinField> fields) {
    for (const SpinField& field : fields) {
        double typed = 0;
        // Whole-number fields are stored directly by ExchangeInt; `typed` is filled for decimal
        // fields only, which still have the fraction test to pass.
        const bool read = field.number
                              ? ExchangeDouble(field.spin->edit, typed, field.minimum, field.maximum)
                              : ExchangeInt(field.spin->edit, *field.value, field.minimum, field.maximum);
        if (!read)
            return false;
        if (!field.number)
            continue;
        // 2.5 differs from its floor, 2, and is refused; 2.0 equals it and passes. Without a
        // reason text, fractions are accepted.
        if (field.wholeWhy && typed != std::floor(typed)) {
            Refuse(field.spin->edit, WholeRangeText(field.wholeWhy, field.minimum, field.maximum));
            return false;
        }
        *field.number = typed;
    }
    return true;
}

void ShowShortenedPath(wxTextCtrl* box, const std::string& path) {
    const wxString full = wxString::FromUTF8(path);
    // Leaves 12 pixels of the box unused and never goes below 100, so a box not yet laid out still
    // shows something: a width of 320 gives 308, a width of 90 gives 100.
    const int width = std::max(100, box->GetSize().GetWidth() - 12);
    // The box then holds shortened text, so the path must not be read back from it.
    box->ChangeValue(wxControl::Ellipsize(full, wxClientDC(box), wxELLIPSIZE_MIDDLE, width));
    box->SetToolTip(full);
}
