/*
 * Keeps a project's lines in memory and supplies the text rules around them. Writing appends to
 * one growing string, each line ended by LF; reading splits the whole text up front and then hands
 * the lines out through a cursor that moves only forward. ReadString and ReadLine share that
 * cursor and differ in whether running out of lines counts as a file cut short.
 */
#include "Quenlor6/document/ProjectFile.h"

#include "base/TextLines.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cstdint>

using platform::Format;

// Line archive -------------------------------------------------------------------------------

ProjectArchive ProjectArchive::ForStoring(std::string projectPath) {
    ProjectArchive ar;
    ar.storing = true;
    ar.projectPath = std::move(projectPath);
    return ar;
}

bool ProjectArchive::SplitLines(std::string_view text, std::vector<std::string>& lines,
                                const std::function<bool()>& stopAsked) {
    // A project can hold millions of lines: a stop is asked for every so many.
    constexpr size_t StopAskedEvery = 1024;
    size_t at = 0;
    // Bytes go out as unsigned values, so a byte of 0xFF reads as 255 and is not taken for the -1
    // that means the end.
    const auto get = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; };
    const auto peek = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; };
    std::string line;
    while (true) {
        // The first question comes before any line is read when the vector starts empty, the next
        // at 1024 lines. A stop leaves the lines split so far in the vector.
        if (stopAsked && lines.size() % StopAskedEvery == 0 && stopAsked())
            return false;
        if (!base::ReadTextLine(get, peek, line))
            return true;
        lines.push_back(std::move(line));
    }
}

ProjectArchive ProjectArchive::ForLoading(std::string projectPath, std::string_view text) {
    ProjectArchive ar;
    ar.storing = false;
    ar.projectPath = std::move(projectPath);
    SplitLines(text, ar.lines);
    return ar;
}

void ProjectArchive::WriteString(std::string_view line) {
    // Marks where the new line begins, so the replacement below leaves the LFs of earlier lines
    // alone.
    const size_t at = text.size();
    text.append(line);
    // A line break inside a name would shift every later line.
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
    text.push_back('\n');
}

bool ProjectArchive::ReadString(std::string& line) {
    if (next >= lines.size()) {
        line.clear();
        return false;
    }
    line = lines[next++];
    return true;
}

std::string ProjectArchive::ReadLine() {
    std::string line;
    // The caller still gets an empty line and can go on; the mark stays set for the rest of the
    // load.
    if (!ReadString(line))
        CutShort = true;
    return line;
}

std::string ProjectPairStamp(std::string_view projectText) {
    // FNV-1a over the lines, each ended by LF, so the same lines with CRLF or CR ends, or without an
    // end after the last, still belong to their zip.
    uint64_t hash = 14695981039346656037ULL;
    size_t size = 0;
    const auto add = [&](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ULL;
        ++size;
    };
    for (const std::string& line : base::SplitTextLines(projectText)) {
        for (const char c : line)
            add(static_cast<unsigned char>(c));
        add('\n');
    }
    // Both "a\r\nb" and "a\nb\n" are hashed as a, LF, b, LF and give the size 4, hence the same
    // stamp.
    return Format("Quenlor6 project %016llx %zu", static_cast<unsigned long long>(hash), size);
}

std::string ProjectZipPath(const std::string& projectPath) {
    const size_t dot = projectPath.find_last_of('.');
    const size_t slash = projectPath.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/d.x/fire" becomes "/d.x/fire.qzp", while
    // "/d/fire.qnl" becomes "/d/fire.qzp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return projectPath + ".qzp";
    return projectPath.substr(0, dot) + ".qzp";
}

bool IsGridMemberLine(std::string_view line) {
    // Five characters are the least, so a bare ".tmp" is refused; the digit test below would pass
    // on its empty front part.
    if (line.size() < 5 || line.substr(line.size() - 4) != ".tmp")
        return false;
    return std::all_of(line.begin(), line.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}
