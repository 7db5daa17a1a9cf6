#pragma once
// Dialog 349 "Select Start Date and Number of Records": the first time and the number of the
// hourly blank records a new weather stream begins with.

#include "Quenlor6/weather/RecordDateRules.h"

#include <optional>

#include <wx/dialog.h>

class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxTextCtrl;
class wxSpinButton;

inline constexpr int IDD_RECORD_DATE = 349;
inline constexpr int IDC_RECORD_DATE = 1490;
inline constexpr int IDC_RECORD_TIME = 1491;
inline constexpr int IDC_RECORD_DATE_LABEL = 1492;
inline constexpr int IDC_RECORD_COUNT = 1493;
inline constexpr int IDC_RECORD_COUNT_SPIN = 1494;

class CRecordDateDlg : public wxDialog {
public:
    // `now` is the time the pickers start from (the clock when none is given).
    explicit CRecordDateDlg(wxWindow* parent, bool appendDay = false,
                            std::optional<platform::OleDateTime> now = std::nullopt);

    RecordDateRules rules;
    wxDatePickerCtrl* datePicker;
    wxTimePickerCtrl* timePicker;
    wxTextCtrl* countEdit;
    wxSpinButton* countSpin;

    // OK: false (and the dialog stays) when the count is refused.
    bool TakeValues();

private:
    void OnOk(wxCommandEvent& event);
};

// Shows the dialog; nothing after Cancel.
std::optional<RecordDates> AskRecordDates(wxWindow* parent, bool appendDay);
