#pragma once
// Small controls shared by the run set-up pages: a button that drops down a menu, an edit with
// spin arrows, date conversions for the date and time pickers, and the rows every sheet repeats
// (run name, fuel files, overlay files, spot probability).

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/runsetup/MttPageRules.h"
#include "platform/core/OleDateTime.h"
#include "platform/wx/DateTimePickers.h"
#include "platform/wx/MenuButton.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

// An edit with spin arrows beside it, whole numbers by default; the arrows step from the edit's
// text and write into the edit as typing does (its change event follows).
class SpinEdit {
public:
    SpinEdit(wxWindow* parent, int editId, int spinId, int width = 60);
    wxTextCtrl* edit;
    wxSpinButton* spin;
    wxBoxSizer* sizer;
    CNumSpinCtrl arrows;
    void SetRange(int minimum, int maximum) { arrows.SetValueRange(minimum, maximum, 1); }
    // The value written into the edit, when it lies in the range.
    void SetPosition(int position);
    void Enable(bool enable);
    // The edit's text without sending a change event.
    void SetText(const std::string& text);
    std::string GetText() const { return edit->GetValue().ToStdString(); }
};

// An integer typed into an edit, checked against a range with the standard messages; false after
// the message (the edit gets the focus back).
bool ExchangeInt(wxTextCtrl* edit, int& value, int minimum, int maximum);
bool ExchangeInt(wxTextCtrl* edit, int& value);
bool ExchangeDouble(wxTextCtrl* edit, double& value);
bool ExchangeDouble(wxTextCtrl* edit, double& value, double minimum, double maximum);

// A spin edit's text and arrows at a whole number.
void PutInt(SpinEdit& spin, int value);

// A spin edit of a page, its value and its range: a row of the page's table, from which the
// arrows' ranges are set, the edits filled and read back. A whole-number field has value; a field
// the engine takes with decimals has number instead, shown and read with every digit it holds.
struct SpinField {
    SpinEdit* spin;
    int* value;
    int minimum;
    int maximum;
    double* number = nullptr;
    // A decimal field that the run takes whole now: a fraction is refused with this reason.
    const char* wholeWhy = nullptr;
};
void SetRanges(std::span<const SpinField> fields);
void PutInts(std::span<const SpinField> fields);
// The edits into their values in order; false at the first refused one (its message shown).
bool ReadInts(std::span<const SpinField> fields);
// A path shortened in the middle to fit its read-only box; the whole path is its tip.
void ShowShortenedPath(wxTextCtrl* box, const std::string& path);
// A file row's read-only path.
wxTextCtrl* PathEdit(wxWindow* parent, int id, int width = 320);
// The "Run Name:" row of a sheet's first page.
wxBoxSizer* RunNameRow(wxWindow* parent, wxTextCtrl*& nameEdit);

// A file row's read-only path with its end in view (the part that tells files apart); the whole
// path is its tip.
void ShowPathEnd(wxTextCtrl* box, const std::string& path);

// The fuel file rows of a sheet's inputs page: the moisture file, the custom fuels check and the
// fuel model file, with their menus. An inputs page is made of them.
struct FuelFileRows {
    MenuButton* fmsButton = nullptr;        // 1477
    wxTextCtrl* fmsPath = nullptr;          // 1056
    wxCheckBox* customFuelsCheck = nullptr; // 1045
    MenuButton* fmdButton = nullptr;        // 1478
    wxTextCtrl* fmdPath = nullptr;          // 1027

    // Makes the rows on parent; their sizer.
    wxFlexGridSizer* MakeFuelFileRows(wxWindow* parent);
    void ShowFuelFiles(const std::string& moistureFile, const std::string& customFuelsFile,
                       bool useCustomFuels);
};

// The ignitions file row of a page: its menu button (Open, Load Current Shape, Clear) and its
// read-only path. Open is always on the menu, the rest as the page's rules allow.
struct IgnitionFileRow {
    MenuButton* ignitionButton = nullptr; // 1480
    wxTextCtrl* ignitionPath = nullptr;   // 1243

    void MakeIgnitionRow(wxWindow* parent, const char* text);
    template <class Enabling> void EnableIgnitionMenu(const Enabling& enabling) {
        ignitionButton->isEnabled = [&enabling](int id) {
            return id == CmdOpenIgnitionFile || (id == CmdLoadCurrentShape && enabling.loadCurrentShape) ||
                   (id == CmdClearIgnitionFile && enabling.clearIgnition);
        };
    }
};

// The barriers file row: its menu button (Open, Clear), read-only path and "Fill Barriers".
struct BarrierFileRow {
    MenuButton* barrierButton = nullptr;
    wxTextCtrl* barrierPath = nullptr;  // 1246
    wxCheckBox* fillBarriers = nullptr; // 1337

    void MakeBarrierRow(wxWindow* parent, int buttonId);
    template <class Enabling> void EnableBarrierMenu(const Enabling& enabling) {
        barrierButton->isEnabled = [&enabling](int id) {
            return id == CmdOpenBarrierFile || enabling.clearBarrier;
        };
    }
};

// The ignitions and barriers rows of a page, their menus following the same enabling.
struct OverlayFileRows : IgnitionFileRow, BarrierFileRow {
    template <class Enabling> void EnableOverlayMenus(const Enabling& enabling) {
        EnableIgnitionMenu(enabling);
        EnableBarrierMenu(enabling);
    }
};

// A number edit with a CNumSpinCtrl's arrows beside it.
wxBoxSizer* NumSpinRow(wxWindow* parent, int editId, int spinId, wxTextCtrl*& edit,
                       std::unique_ptr<CNumSpinCtrl>& spinner);
// The first radio button of a group.
wxRadioButton* GroupRadio(wxWindow* parent, int id, const char* text);
// Controls one under the other in a box, 2 apart.
void AddStacked(wxSizer* box, std::initializer_list<wxWindow*> controls);
// A file row: its menu button and, taking the spare width, its path.
wxBoxSizer* FileRow(MenuButton* button, wxTextCtrl* path);

// Two controls, or two sizers, in a row, gap apart.
template <class Item> wxBoxSizer* SideBySide(Item* first, Item* second, int gap) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(first, 0, wxRIGHT, gap);
    row->Add(second);
    return row;
}

// A caption and its control, a row of a two-column grid.
void LabelledRow(wxWindow* parent, wxFlexGridSizer* grid, const char* text, wxSizer* control);

// The "Select All" and "Remove All" buttons of an outputs box, side by side or stacked.
struct SelectionButtons {
    wxButton* selectAll = nullptr;
    wxButton* removeAll = nullptr;
    wxBoxSizer* sizer = nullptr;
};
SelectionButtons MakeSelectionButtons(wxWindow* parent, int selectId, int removeId, bool stacked = false);

// A list whose choice is written into `selection` before `edited` runs.
void BindChoice(wxChoice* list, int& selection, std::function<void()> edited);

// The spot probability edit's arrows: 0 to 1 in steps of 0.001, three decimals shown.
void SetUpSpotProbability(CNumSpinCtrl& spinner, wxTextCtrl* edit, double value);
// The spot probability shown with three decimals, or with every one it holds beyond them (an
// imported 0.0125 is not shown, and then stored, as 0.013).
void PutSpotProbability(CNumSpinCtrl& spinner, double value);
// A decimal spinner's value shown by fmt (its usual decimals), or with every digit it holds beyond
// them.
void PutExactDecimals(CNumSpinCtrl& spinner, double value, const char* fmt);
