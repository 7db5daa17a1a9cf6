/*
 * Splits CSV text into trimmed cells, one line per call, and finds columns in such a row.
 * SplitCsvLine consumes the stream character by character, so repeated calls walk through a file;
 * the two Find functions search one row's cells by whole name or by prefix.
 */
#include "Skyfetch/Csv.h"

#include <cctype>

std::string TrimBlanks(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// At the end of the input, as on a blank line, the result is one empty cell and not an empty
// vector, so callers must watch the stream to know when to stop.
std::vector<std::string> SplitCsvLine(std::istream& in) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            // A line that ends inside quotes loses its last cell.
            if (!quoted)
                cells.push_back(TrimBlanks(cell));
            break;
        }
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character: "x,""y""" gives x,"y" as a
                // single cell.
                if (in.peek() == '"') {
                    in.get();
                    cell += '"';
                } else {
                    quoted = false;
                }
            } else {
                cell += static_cast<char>(c);
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(TrimBlanks(cell));
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            // Takes "\r\n" as one line end; otherwise the next call would begin at the "\n" and
            // return an extra empty row.
            if (c == '\r' && in.peek() == '\n')
                in.get();
            cells.push_back(TrimBlanks(cell));
            break;
        } else {
            cell += static_cast<char>(c);
        }
    }
    return cells;
}

int FindCsvColumn(const std::string& key, const std::vector<std::string>& cells) {
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(TrimBlanks(key));
    for (size_t i = 0; i < cells.size(); ++i)
        if (lower(TrimBlanks(cells[i])) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Cells are compared as they stand, without trimming; an empty key matches the first cell.
int FindCsvColumnByPrefix(const std::string& key, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].compare(0, key.size(), key) == 0 && cells[i].size() >= key.size())
            return static_cast<int>(i);
    return -1;
}
