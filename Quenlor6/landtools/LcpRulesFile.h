#pragma once
// The landscape edit rules file: an XML list of rules that the landscape editor saves and loads,
// so rules outlive the program (the project file does not hold them).

#include <memory>
#include <string>
#include <vector>

class CQNL4Doc;
class LcpRule;

// The file's text, CRLF line ends; every attribute value XML-escaped.
std::string FormatLcpRulesFile(const std::vector<LcpRule*>& rules);

// Writes the rules through a temporary file renamed over path, so a failure keeps the old file.
// Nothing is written for an empty list. Empty on success, else the message to show.
std::string WriteLcpRulesFile(const std::vector<LcpRule*>& rules, const std::string& path);

// What a rules file gave: its rules, bound to the document's themes (clauses whose theme is not in
// the project dropped), and the messages to show (an unreadable file, refused rules).
struct LcpRulesFileContents {
    std::vector<std::unique_ptr<LcpRule>> Rules;
    std::vector<std::string> Messages;
};

// Reads the children named "rule" of the root element, whatever the root's name. Attribute
// problems are reported by the attribute reader as it goes.
LcpRulesFileContents ReadLcpRulesFile(const std::string& path, const CQNL4Doc& document);
