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
// The number at the start of a value, in the C locale ("1 (x)" reads 1); an integer must be whole.
bool LeadingDouble(const std::string& value, double& out);
bool LeadingInt(const std::string& value, int& out);

// A "KEYWORD: value" line as its upper-case keyword and trimmed value; false when it has no colon.
bool KeywordLine(const std::string& line, std::string& key, std::string& value);

// The whole file, bytes as they are; false when it cannot be opened, with why (when given) naming
// the file and the reason.
bool ReadTextFile(const std::string& path, std::string& text, std::string* why = nullptr);

} // namespace quenlor::text
