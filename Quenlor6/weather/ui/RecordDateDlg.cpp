/*
 * Asks for a start time and a number of records and returns what the rules make of them. The
 * constructor starts the rules and fills the controls from them; OK sends the controls' values
 * back through TakeValues, and the dialog closes only if the rules accept them. AskRecordDates
 * wraps all this in one modal call.
 */
#include "Quenlor6/weather/ui/RecordDateDlg.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "platform/wx/DateTimePickers.h"

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valtext.h>

using platform::OleDateTime;

CRecordDateDlg::CRecordDateDlg(wxWindow* parent, bool appendDay, std::optional<OleDateTime> now)
    : wxDialog(parent, IDD_RECORD_DATE, "Select Start Date and Number of Records") {
    rules.appendDay = appendDay;
    // The pickers and the count box below take their first values from the rules, so this comes
    // before any control is made.
    rules.Start(now ? *now : OleDateTime::GetCurrentTime());

    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->Add(new wxStaticText(this, IDC_RECORD_DATE_LABEL, "Start Record Date:"), 0,
              wxALIGN_CENTER_VERTICAL);
    datePicker = new wxDatePickerCtrl(this, IDC_RECORD_DATE, ToWxDateTime(rules.initialTime),
                                      wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    grid->Add(datePicker);
    grid->Add(new wxStaticText(this, wxID_ANY, "Time:"), 0, wxALIGN_CENTER_VERTICAL);
    timePicker = new wxTimePickerCtrl(this, IDC_RECORD_TIME, ToWxDateTime(rules.initialTime));
    CarryTimeFields(timePicker);
    grid->Add(timePicker);
    grid->Add(new wxStaticText(this, wxID_ANY, "Number of Records:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* countRow = new wxBoxSizer(wxHORIZONTAL);
    // The validator filters typed characters, not the size of the number, so the text, even when
    // empty, still goes to the rules on OK.
    countEdit = new wxTextCtrl(this, IDC_RECORD_COUNT, wxString::Format("%d", rules.recordCount),
                               wxDefaultPosition, wxSize(60, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    countSpin = new wxSpinButton(this, IDC_RECORD_COUNT_SPIN, wxDefaultPosition, wxDefaultSize,
                                 wxSP_VERTICAL | wxSP_ARROW_KEYS);
    AttachNumberArrows(countSpin, countEdit, RecordCountMin, RecordCountMax);
    countRow->Add(countEdit, 0, wxALIGN_CENTER_VERTICAL);
    countRow->Add(countSpin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    grid->Add(countRow);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &CRecordDateDlg::OnOk, this, wxID_OK);
}

bool CRecordDateDlg::TakeValues() {
    const wxDateTime date = datePicker->GetValue();
    const wxDateTime clock = timePicker->GetValue();
    // A wxDateTime must be valid before its fields are read, so if either picker has no valid
    // value all five fields are passed as 0. GetMonth counts from 0: March is 2 there and is
    // passed as 3.
    const bool ok = date.IsValid() && clock.IsValid();
    return rules.TakeValues(countEdit->GetValue().utf8_string(), ok ? date.GetYear() : 0,
                            ok ? static_cast<int>(date.GetMonth()) + 1 : 0, ok ? date.GetDay() : 0,
                            ok ? clock.GetHour() : 0, ok ? clock.GetMinute() : 0);
}

void CRecordDateDlg::OnOk(wxCommandEvent&) {
    if (!TakeValues()) {
        // Returning without EndModal keeps the dialog open, with the whole count selected to be
        // typed over.
        countEdit->SetFocus();
        countEdit->SelectAll();
        return;
    }
    EndModal(wxID_OK);
}

std::optional<RecordDates> AskRecordDates(wxWindow* parent, bool appendDay) {
    CRecordDateDlg dialog(parent, appendDay);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.rules.Result();
}
