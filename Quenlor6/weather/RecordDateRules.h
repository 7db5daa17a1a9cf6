#pragma once
// The record-date dialog's rules: the first time and the number (1 to 24) of the hourly records
// a new, blank weather stream begins with.

#include "platform/core/OleDateTime.h"

#include <optional>
#include <string>

struct RecordDates {
    platform::OleDateTime start;
    int count = 1; // 1 to 24
};

inline constexpr int RecordCountMin = 1;
inline constexpr int RecordCountMax = 24;

class RecordDateRules {
public:
    // The whole-day preset: the count starts at 24.
    bool appendDay = false;
    int recordCount = 1;
    platform::OleDateTime startTime = platform::OleDateTime::MakeInvalid();

    // The count by the preset and the time the time picker opens on: the hour of now, with
    // minutes and seconds 0.
    void Start(const platform::OleDateTime& now);
    platform::OleDateTime initialTime;

    // OK: the typed count must be an integer from 1 to 24 (else the standard range message is
    // shown once and false returned); the start is the picked date with the picked hour and
    // minute, seconds 0, invalid when they make no date-time.
    bool TakeValues(const std::string& countText, int year, int month, int day, int hour, int minute);
    RecordDates Result() const { return {startTime, recordCount}; }
};
