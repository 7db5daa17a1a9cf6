// The text side of the engines' inputs files: lines, trimming, keywords and numbers, read the same
// way by every engine.
#pragma once

#include <string>
#include <vector>

namespace quenlor::text {

std::string Trim(const std::string& text);
std::string Upper(std::string text);
std::string Lower(std::string text);

// Lines of a text by the suite's one rule (base/TextLines.h): LF, CRLF and a lone CR.
std::vector<std::string> SplitLines(const std::string& text);
// Words of a line, split at white space.
std::vector<std::string> Tokens(const std::string& line);

// Whole-token numbers in the C locale; a leading '+' is accepted, but not before a sign ("+-5").
bool ParseDouble(const std::string& token, double& value);
bool ParseInt(const std::string& token, int& value);
// A setting's number: its value is the number alone, whole, in the C locale ("3O", "40abc" and "4 0"
// are refused). A whole number is written with digits only, after an optional sign: "30.0", "3e1",
// "4." and "30.5" are no whole number, so nothing is ever cut to one; nor is one beyond a billion
// either way. Every engine reads its one-number settings so.
bool SettingDouble(const std::string& value, double& out);
bool SettingInt(const std::string& value, int& out);
// The value without the note in brackets the program writes after a number ("0 (mph @ 20')" gives
// "0"); the value as it is when it has none.
std::string WithoutNote(const std::string& value);
// A setting of several numbers ("month day hhmm"): exactly count whole numbers, none missing and none
// after them.
bool SettingInts(const std::string& value, size_t count, std::vector<int>& out);

// The words of a line as whole numbers, in order, up to the first that is not one; false when a
// word is not ("1O", "10x"), with that word and its place (from 1) when asked for.
bool WholeNumbers(const std::string& line, std::vector<int>& values, std::string* notWhole = nullptr,
                  size_t* notWholePlace = nullptr);

// A word that begins as a number does ("5", "-.5", "7x"): after a record's last value it is a value too
// many, where any other word is a note.
bool BeginsLikeNumber(const std::string& word);

// The first line of an inputs file names its kind as it stands: the version text from the line's first
// character, blanks after it allowed and nothing else ("...-Version-1x" is another kind). Every runner and
// the run import read it so.
bool IsVersionLine(const std::string& line, const std::string& version);

// A "KEYWORD: value" line as its upper-case keyword and trimmed value; false when it has no colon.
bool KeywordLine(const std::string& line, std::string& key, std::string& value);

// Where a line stands, for a message: "FILE, line N" with N counted from 1 from lines[index]; "Line N"
// when the file has no name.
std::string LinePlace(const std::string& file, size_t index);
// A setting's value refused where it stands: "FILE, line N: KEY: "VALUE"".
std::string ValuePlace(const std::string& file, size_t index, const std::string& key,
                       const std::string& value);

// The whole file, bytes as they are; false when it cannot be opened, with why (when given) naming
// the file and the reason.
bool ReadTextFile(const std::string& path, std::string& text, std::string* why = nullptr);

} // namespace quenlor::text
