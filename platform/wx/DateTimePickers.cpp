#include "platform/wx/DateTimePickers.h"

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

using platform::OleDateTime;

wxDateTime ToWxDateTime(const OleDateTime& time) {
    if (!time.IsValid())
        return wxInvalidDateTime;
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(time.GetDay()),
                      static_cast<wxDateTime::Month>(time.GetMonth() - 1), time.GetYear(),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetHour()),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetMinute()),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetSecond()));
}

OleDateTime FromWxDateTime(const wxDateTime& time) {
    if (!time.IsValid())
        return OleDateTime::MakeInvalid();
    return OleDateTime(time.GetYear(), static_cast<int>(time.GetMonth()) + 1, time.GetDay(), time.GetHour(),
                       time.GetMinute(), time.GetSecond());
}

OleDateTime ReadDateAndTime(const wxDatePickerCtrl* datePicker, const wxTimePickerCtrl* timePicker) {
    const wxDateTime date = datePicker->GetValue();
    const wxDateTime clock = timePicker->GetValue();
    if (!date.IsValid() || !clock.IsValid())
        return OleDateTime::MakeInvalid();
    return OleDateTime(date.GetYear(), static_cast<int>(date.GetMonth()) + 1, date.GetDay(), clock.GetHour(),
                       clock.GetMinute(), 0);
}

void SetPickerDate(wxDatePickerCtrl* datePicker, const wxDateTime& date) {
    if (!date.IsValid())
        return;
    wxDateTime low, high;
    // A date outside the picker's range would be refused: the range gives way.
    if (datePicker->GetRange(&low, &high) && ((low.IsValid() && date.GetDateOnly().IsEarlierThan(low)) ||
                                              (high.IsValid() && date.GetDateOnly().IsLaterThan(high))))
        datePicker->SetRange(wxInvalidDateTime, wxInvalidDateTime);
    datePicker->SetValue(date);
}

void WriteDateAndTime(const OleDateTime& value, wxDatePickerCtrl* datePicker, wxTimePickerCtrl* timePicker) {
    const wxDateTime converted = ToWxDateTime(value);
    if (!converted.IsValid())
        return;
    SetPickerDate(datePicker, converted);
    timePicker->SetValue(converted);
}

namespace {

// One step of the field under the picker's selection when it passes its end: the time moved by a
// minute or a second; false when the picker's own step wraps nothing.
bool CarriedStep(const wxTextCtrl* text, const wxDateTime& time, int direction, wxDateTime& stepped) {
    long from = 0, to = 0;
    text->GetSelection(&from, &to);
    // The fields stand as "HH:MM:SS" (then " AM" or " PM"): minutes from 3, seconds from 6.
    const bool minutes = from >= 3 && from < 6, seconds = from >= 6 && from < 9;
    if (minutes && (direction > 0 ? time.GetMinute() == 59 : time.GetMinute() == 0))
        stepped = time + wxTimeSpan::Minutes(direction);
    else if (seconds && (direction > 0 ? time.GetSecond() == 59 : time.GetSecond() == 0))
        stepped = time + wxTimeSpan::Seconds(direction);
    else
        return false;
    return true;
}

} // namespace

void CarryTimeFields(wxTimePickerCtrl* timePicker) {
    wxTextCtrl* text = nullptr;
    wxSpinButton* arrows = nullptr;
    for (wxWindow* child : timePicker->GetChildren()) {
        if (auto* found = dynamic_cast<wxTextCtrl*>(child))
            text = found;
        if (auto* found = dynamic_cast<wxSpinButton*>(child))
            arrows = found;
    }
    // A picker of the platform's own (not the generic one) steps as the platform does.
    if (!text || !arrows)
        return;
    // Handlers bound later run first: a carried step is taken here and the picker's own wrap
    // never sees it.
    const auto step = [timePicker, text](int direction) {
        const wxDateTime time = timePicker->GetValue();
        wxDateTime stepped;
        if (!time.IsValid() || !CarriedStep(text, time, direction, stepped))
            return false;
        long from = 0, to = 0;
        text->GetSelection(&from, &to);
        timePicker->SetValue(stepped);
        text->SetSelection(from, to);
        wxDateEvent changed(timePicker, timePicker->GetValue(), wxEVT_TIME_CHANGED);
        timePicker->GetEventHandler()->ProcessEvent(changed);
        return true;
    };
    arrows->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent& event) { event.Skip(!step(1)); });
    arrows->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent& event) { event.Skip(!step(-1)); });
    text->Bind(wxEVT_KEY_DOWN, [step](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const int direction = key == WXK_UP || key == WXK_NUMPAD_UP       ? 1
                              : key == WXK_DOWN || key == WXK_NUMPAD_DOWN ? -1
                                                                          : 0;
        event.Skip(direction == 0 || !step(direction));
    });
}
