// The lines of a file joined by each kind of line end a reader of the suite's files meets: LF, CRLF,
// a lone CR (old Macintosh exports), each with and without an end after the last line.
#pragma once

#include <string>
#include <vector>

namespace lineends {

struct LineEnds {
    const char* name;
    const char* end;
    bool afterLast;
};
inline const LineEnds Variants[] = {{"LF", "\n", true},
                                    {"CRLF", "\r\n", true},
                                    {"CR", "\r", true},
                                    {"LF, last unended", "\n", false},
                                    {"CRLF, last unended", "\r\n", false},
                                    {"CR, last unended", "\r", false}};

inline std::string Join(const std::vector<std::string>& lines, const LineEnds& v) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || v.afterLast ? v.end : "");
    return text;
}

} // namespace lineends
