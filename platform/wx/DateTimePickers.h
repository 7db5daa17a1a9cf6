#pragma once
// Date conversions for the date and time pickers.

#include "platform/core/OleDateTime.h"

#include <wx/datetime.h>

class wxDatePickerCtrl;
class wxTimePickerCtrl;

wxDateTime ToWxDateTime(const platform::OleDateTime& time);
platform::OleDateTime FromWxDateTime(const wxDateTime& time);

// The date of one picker and the time of another as one date-time (invalid when they do not
// make one).
platform::OleDateTime ReadDateAndTime(const wxDatePickerCtrl* datePicker, const wxTimePickerCtrl* timePicker);
// Shows a date in a date picker, widening its range when the date lies outside it.
void SetPickerDate(wxDatePickerCtrl* datePicker, const wxDateTime& date);
// Shows a date-time in the two pickers; an invalid one leaves them as they are.
void WriteDateAndTime(const platform::OleDateTime& value, wxDatePickerCtrl* datePicker,
                      wxTimePickerCtrl* timePicker);

// Stepping the picker's minutes (or seconds) past 59 or below 0, with its arrows or the Up and
// Down keys, carries into the hour (the minute): 10:00 down gives 09:59, not 10:59.
void CarryTimeFields(wxTimePickerCtrl* timePicker);
