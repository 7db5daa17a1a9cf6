#pragma once
// The text-file editor's checks of .wtr, .wnd, .fmd, .fms and .adj texts. Each reads the editor's
// lines, stops at the first error and returns it; with report set the first error (or the
// "valid" text) is shown through the Ui seam.

#include <string>
#include <string_view>
#include <vector>

struct ValidationResult {
    bool valid = true;
    std::string message; // the first error, or the text shown for a valid file
    int dataLines = 0;   // lines read as a record (a model), for a valid text
};

// The editor's lines: split at line breaks (CRLF, CR or LF), each cut to the 508 characters the
// editor hands out. A text ending in a line break has an empty last line.
std::vector<std::string> SplitEditorText(std::string_view text);

ValidationResult ValidateWtrLines(const std::vector<std::string>& lines);
ValidationResult ValidateWndLines(const std::vector<std::string>& lines);
ValidationResult ValidateFmdLines(const std::vector<std::string>& lines);
// A custom fuel-model file's whole text as the engines read it, lines of any length.
ValidationResult ValidateFmdAsTheEngines(const std::string& text);
ValidationResult ValidateFmsLines(const std::vector<std::string>& lines);
ValidationResult ValidateAdjLines(const std::vector<std::string>& lines);

// As the editor calls them: true when valid; one message box when report is set.
bool ValidateWtr(const std::vector<std::string>& lines, bool report);
bool ValidateWnd(const std::vector<std::string>& lines, bool report);
bool ValidateFmd(const std::vector<std::string>& lines, bool report);
bool ValidateFms(const std::vector<std::string>& lines, bool report);
bool ValidateAdj(const std::vector<std::string>& lines, bool report);
