#pragma once
// Checks of the input files a run set-up page picks: custom fuel models (.fmd), fuel moistures
// (.fms), daily weather (.wtr) and daily winds (.wnd). Each reads the file from the start, stops
// at the first error and returns its explanation with the result; callers show it after their
// own heading ("First Error:").

#include "platform/core/OleDateTime.h"

#include <string>

struct FileCheckResult {
    bool passed = false;
    // The first error; "Can't open <path>\n"; or "Checking ... file: <path>" when nothing failed.
    // Empty for an empty path.
    std::string message;

    explicit operator bool() const { return passed; }
};

// Custom fuel models and fuel moistures: the text-file editor's check of the file's text (its
// message names the line), and at least one model in the file.
FileCheckResult CheckFmdFile(const std::string& path);
FileCheckResult CheckFmsFile(const std::string& path);

// Daily weather: start and end are the dates of the first and last passing lines at 13:00, moved
// to the fixed years 2011 to 2013 that keep a 29 February valid.
FileCheckResult CheckWtrFile(const std::string& path, platform::OleDateTime& start,
                             platform::OleDateTime& end);
// Daily winds: start and end are the first and last records' times; the first year is the
// current one and a December-to-January step moves to the next year.
FileCheckResult CheckWndFile(const std::string& path, platform::OleDateTime& start,
                             platform::OleDateTime& end);

// The same with the first year given (the clock's year in the forms above).
FileCheckResult CheckWtrFile(const std::string& path, platform::OleDateTime& start,
                             platform::OleDateTime& end, int firstYear);
FileCheckResult CheckWndFile(const std::string& path, platform::OleDateTime& start,
                             platform::OleDateTime& end, int firstYear);

// True when the file can be opened and read to its end; "Error opening <path>" otherwise.
bool CheckFileReadable(const std::string& path);
