// Civil dates as day and minute counts from 1 January 1970 (proleptic Gregorian).
#pragma once

#include "base/CivilDays.h"

namespace quenlor {

using base::CivilFromDays;
using base::DaysFromCivil;

// Minutes since 1970 of a date and hhmm clock time, and back (the clock clamped to the day).
double MinuteOf(int year, int month, int day, int hhmm);
void CivilFromMinute(double minute, int& year, int& month, int& day, int& hhmm);

} // namespace quenlor
