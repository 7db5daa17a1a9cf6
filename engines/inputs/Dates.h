// Civil dates as day and minute counts from 1 January 1970 (proleptic Gregorian).
#pragma once

namespace quenlor {

// In long: the dates come from files and may lie at the limits of int.
long DaysFromCivil(long year, long month, long day);
void CivilFromDays(long days, int& year, int& month, int& day);

// Minutes since 1970 of a date and hhmm clock time, and back (the clock clamped to the day).
double MinuteOf(int year, int month, int day, int hhmm);
void CivilFromMinute(double minute, int& year, int& month, int& day, int& hhmm);

} // namespace quenlor
