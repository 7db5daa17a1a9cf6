#pragma once
// Where a line of the suite's text files ends, one rule for every reader of them: the engines, the
// program's checks, the sheets' writers, Import Run and the conversions. LF, CRLF and a lone CR (the
// line end of old "Text (Macintosh)" exports) each end a line; a last line without an end is a line,
// and a line end at the very end of the text adds no empty line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The next line, taken through get (the next character, negative at the end of the text) and peek
// (the character get gives next, without taking it). At most maxChars characters are taken, the
// line end included, so a longer line comes in pieces; a CRLF counts as one. The line end is not
// kept. False when the text had nothing left.
template <class Get, class Peek>
bool ReadTextLine(Get&& get, Peek&& peek, std::string& line, size_t maxChars = static_cast<size_t>(-1)) {
    line.clear();
    size_t taken = 0;
    while (taken < maxChars) {
        const int c = get();
        if (c < 0)
            break;
        ++taken;
        if (c == '\n')
            break;
        if (c == '\r') {
            if (peek() == '\n')
                get();
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return taken > 0;
}

// Every line of a text, by the rule above.
inline std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    const auto get = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; };
    const auto peek = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; };
    std::string line;
    while (ReadTextLine(get, peek, line))
        lines.push_back(line);
    return lines;
}

} // namespace base
