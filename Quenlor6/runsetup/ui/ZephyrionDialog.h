#pragma once
// "Zephyrion Options": the generated gridded winds of a run; binds its controls to ZephyrionRules.

#include "Quenlor6/runsetup/ZephyrionRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <functional>
#include <memory>

#include <wx/dialog.h>

class CRun;
class wxCheckBox;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxSizer;
class wxTextCtrl;

void AddWindGridSizeControls(wxWindow* parent, wxSizer* top, std::unique_ptr<SpinEdit>& resolution,
                             wxTextCtrl*& rowsEdit, wxTextCtrl*& columnsEdit, wxTextCtrl*& cellsEdit);
void ShowWindGridSize(wxTextCtrl* rowsEdit, wxTextCtrl* columnsEdit, wxTextCtrl* cellsEdit, int rows,
                      int columns, long long cells);
// OK, Cancel and a Help button (1363) showing helpTopic at the foot of a dialog's top sizer; the
// dialog fitted to its controls.
void AddDialogButtons(wxDialog* dialog, wxSizer* top, int helpTopic);

// What both wind-model dialogs share: their rules on the run, the resolution spin (1048, 1049)
// and the read-only rows, columns and cells (1347-1349) of the generated wind grid, and OK, Cancel
// and Help at their foot. OK takes the dialog's values into the run, or keeps the dialog after a
// refused one.
template <class Rules> class WindGridDialog : public wxDialog, public PageWindow {
public:
    Rules rules;
    std::unique_ptr<SpinEdit> resolution;
    wxTextCtrl* rowsEdit = nullptr;
    wxTextCtrl* columnsEdit = nullptr;
    wxTextCtrl* cellsEdit = nullptr;

protected:
    WindGridDialog(wxWindow* owner, int id, const char* title, CRun* run)
        : wxDialog(owner, id, title), rules(run) {
        Bind(wxEVT_BUTTON, &WindGridDialog::OnOK, this, wxID_OK);
    }

    // The resolution row and the grid's size, added to top.
    void AddGridSizeControls(wxSizer* top) {
        AddWindGridSizeControls(this, top, resolution, rowsEdit, columnsEdit, cellsEdit);
    }
    void ShowGridSize() {
        ShowWindGridSize(rowsEdit, columnsEdit, cellsEdit, rules.rows, rules.columns, rules.cells);
    }
    // The arrows set the resolution; resized then shows the grid's new size.
    void OnResolutionArrows(std::function<void()> resized) {
        resolution->spin->Bind(wxEVT_SPIN, [this, resized = std::move(resized)](wxSpinEvent& event) {
            rules.resolution = event.GetPosition();
            resized();
            event.Skip();
        });
    }
    // The buttons at the foot of top, Help showing helpTopic; the dialog fitted to its controls.
    void FinishLayout(wxSizer* top, int helpTopic) { AddDialogButtons(this, top, helpTopic); }

private:
    void OnOK(wxCommandEvent&) {
        if (!ExchangeIn())
            return;
        rules.ApplyToRun();
        EndModal(wxID_OK);
    }
};

class CZephyrionDialog : public WindGridDialog<ZephyrionRules> {
public:
    CZephyrionDialog(wxWindow* owner, CRun* run);
    ~CZephyrionDialog() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    void SyncStates();

    wxCheckBox* diurnalCheck = nullptr;     // 1338
    std::unique_ptr<SpinEdit> temperature;  // 1339, 1340
    std::unique_ptr<SpinEdit> cloudCover;   // 1341, 1342
    wxDatePickerCtrl* dayPicker = nullptr;  // 1038
    wxTimePickerCtrl* timePicker = nullptr; // 1039
    wxButton* useEndButton = nullptr;       // 1346
};
