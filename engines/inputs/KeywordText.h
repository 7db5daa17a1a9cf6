// The text side of the engines' inputs files: lines, trimming, keywords and numbers, read the same
// way by every engine.
#pragma once

#include <string>
#include <vector>

namespace quenlor::text {

std::string Trim(const std::string& text);
std::string Upper(std::string text);
std::string Lower(std::string text);

// Lines of a text, accepting LF, CRLF and lone CR.
std::vector<std::string> SplitLines(const std::string& text);
// Words of a line, split at white space.
std::vector<std::string> Tokens(const std::string& line);

// Whole-token numbers in the C locale; a leading '+' is accepted.
bool ParseDouble(const std::string& token, double& value);
bool ParseInt(const std::string& token, int& value);
// A setting's number: the first word of its value, whole, in the C locale ("1 (x)" reads 1; "3O" and
// "40abc" are refused); an integer must also be a whole number. Every engine reads its settings so.
bool LeadingDouble(const std::string& value, double& out);
bool LeadingInt(const std::string& value, int& out);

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
