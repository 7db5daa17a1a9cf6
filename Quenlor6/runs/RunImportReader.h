#pragma once
// Reading a run back from a run log or an engine inputs file: the kind of file from its first
// line, keyword lines anywhere in the file, and the basic run's settings with the weather and
// moisture data the file embeds written out beside it.

#include <map>
#include <string>
#include <vector>

class CRun;

// Kinds of import file by their whole first line; -1 when none matches. An inputs file's version line
// is read as the runners read it (blanks after it allowed, nothing else), a run log's header begins its
// line.
int ImportFileKind(const std::string& firstLine);

// The file's lines as the import reads them: pieces of at most 510 characters, LF or CRLF.
class ImportFileLines {
public:
    bool Read(const std::string& path);
    void SetText(const std::string& text);
    const std::vector<std::string>& Lines() const { return lines; }
    // The file's first line whole, however many pieces it was read in.
    std::string FirstLine() const;

    // The line of a keyword ("WIND_SPEED:", or a marker such as "#SPREAD_VECTORS") as the engines
    // find it: any indentation, blanks before the colon, any letter case (a fire-effects file keeps
    // its keys' letters), and of several the last. Its index, or -1.
    int FindKeywordLine(const std::string& keyword, std::string& line) const;
    bool Has(const std::string& keyword) const;

    // The four value forms of a keyword line, read after its colon; false (value unchanged) when the
    // keyword is absent, a word is longer than its limit or the value does not parse (a number is
    // alone after the colon, as the engines read it, and keeps every digit). A number that does not
    // parse is named (see UnreadLines).
    bool ReadInt(const std::string& keyword, int& value) const;
    bool ReadNumber(const std::string& keyword, double& value) const;
    // Exactly count whole numbers ("month day hhmm"), else named.
    bool ReadInts(const std::string& keyword, size_t count, std::vector<int>& values) const;
    bool ReadWord(const std::string& keyword, std::string& value) const;
    bool ReadText(const std::string& keyword, std::string& value) const;
    // A file name: the text form, a relative name taken beside the file read (as the engines and
    // their runners read it), not against the program's working folder.
    bool ReadPath(const std::string& keyword, std::string& value) const;
    // The folder of the file read, for its relative names; a text set by SetText has none unless
    // given.
    void SetFolder(const std::string& path) { folder = path; }
    // The file read; empty for a text set by SetText.
    const std::string& Path() const { return filePath; }

    // The number in the file, from 1, of an entry of Lines(): a line longer than a piece gives several.
    size_t LineNumber(size_t index) const;
    // A line whose value the import does not take, named with its number and why; the first text
    // given for a line stands.
    void NameUnread(size_t index, const std::string& why) const;
    // A keyword line's value that does not read: "KEY: "VALUE" <why>" for NameUnread.
    void NameUnreadValue(size_t index, const std::string& why) const;
    // Those lines in the order of the file, "Line 5: WIND_SPEED: "4 0" is not a whole number; the line
    // is not used."
    std::vector<std::string> UnreadLines() const;

private:
    bool NumberText(const std::string& keyword, std::string& number, int& at) const;
    void Split(const std::string& line);

    std::vector<std::string> lines;
    std::vector<size_t> lineNumbers; // of each entry of lines
    mutable std::map<size_t, std::string> unread;
    std::string folder;
    std::string filePath;
    bool effectsKeys = false; // a fire-effects log: keys keep their letters
};

// Writers of embedded data: the matching lines copied verbatim to target. The number of lines
// or records copied, 0 when the section is absent, -1 when the target cannot be written, -2 (the
// stream) without an elevation line. A target the user already has is replaced only after a
// question; "No" gives -3 and leaves it as it was.
int WriteEmbeddedFuelMoistures(const ImportFileLines& file, const std::string& target);
int WriteEmbeddedWeatherStream(const ImportFileLines& file, const std::string& target);
int WriteEmbeddedWeatherData(const ImportFileLines& file, const std::string& target);
int WriteEmbeddedWindData(const ImportFileLines& file, const std::string& target);

// The basic settings (kinds 0, 1 and 4 to 7) into a new run, with the embedded files written
// beside importPath and daily weather and wind files converted to a stream. Messages go through
// the Ui seam.
void ReadBasicImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run);
// Minimum-travel-time groups: the common settings (kinds 1, 5, 6, 7), single ignitions (1, 5),
// random ignitions (6) and treatment optimisation (7).
void ReadMttImportSettings(const ImportFileLines& file, int kind, CRun& run);
// Fire growth (kinds 2, 3, 8, 10), its embedded data and conditioning period included.
void ReadVantrelImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run);

// Fire effects (kind 9).
void ReadFireEffectsImportSettings(const ImportFileLines& file, CRun& run);

// What the import names of a file before its run's sheet opens, in the order of the lines: the
// lines ImportFileWarnings names and those whose value the reading did not take (UnreadLines).
std::vector<std::string> ImportFileNotes(const ImportFileLines& file, const std::string& text, int kind);

// Lines of an import file's text that are not read as written, one text each with its line number,
// as the engines name them: a keyword that neither an engine nor the import reads, an output given
// again or with a value; for a fire-effects log (kind 9) what the fire-effects engine would refuse.
std::vector<std::string> ImportFileWarnings(const std::string& text, int kind);

// The settings of every group the file's kind carries: the kind, or -1 when the first line names
// none.
int ReadImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run);
