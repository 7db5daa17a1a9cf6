#include "platform/wx/DateTimePickers.h"

#include <wx/datectrl.h>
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
