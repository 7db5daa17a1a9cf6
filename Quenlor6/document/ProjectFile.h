#pragma once
// The project file (.qnl) and its data zip (.qzp). CQNL4Doc::Serialize reads or writes the lines
// through a ProjectArchive; SaveProject and LoadProject wrap it with the zip, the private member
// folder and the replacement of the old pair.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CQNL4Doc;
class CRun;

namespace platform {
class ZipArchive;
class ZipActionCallback;
} // namespace platform

inline constexpr const char* ProjectHeaderErrorText =
    "Error: Unrecognized file format\nMissing Quenlor6 header line.";

// The lines of one project file being written (into memory) or read (from memory).
class ProjectArchive {
public:
    // Writing: lines collect in Text(). projectPath names the project (the zip is beside it).
    static ProjectArchive ForStoring(std::string projectPath);
    // Reading a file's bytes: lines end at LF, a CR before it is dropped.
    static ProjectArchive ForLoading(std::string projectPath, std::string_view text);
    // A project's text in lines: split at LF, a trailing CR dropped. stopAsked, when given, is asked
    // every so many lines; false when it asked for a stop.
    static bool SplitLines(std::string_view text, std::vector<std::string>& lines,
                           const std::function<bool()>& stopAsked = {});

    bool IsStoring() const { return storing; }
    bool IsLoading() const { return !storing; }
    const std::string& GetProjectPath() const { return projectPath; }

    // One line and its LF; CR and LF inside the text become blanks.
    void WriteString(std::string_view line);
    const std::string& Text() const { return text; }

    // The next line; false (and an empty line) past the end of the file.
    bool ReadString(std::string& line);
    // The next line the file must have: one asked for past the end marks the file cut short.
    std::string ReadLine();
    bool AtEnd() const { return next >= lines.size(); }

    // The data zip, open for adding (writing) or reading; null when there is none.
    platform::ZipArchive* Zip = nullptr;
    // Where member files are written before they are added, or extracted before they are loaded.
    std::string MemberFolder;
    // Writing: shown each member file as it is written (the window thread runs meanwhile); a false
    // answer (Cancel, a termination request) stops the save. Reading: the zip's callback, told what
    // each member holds before it is extracted. Null: none shown.
    platform::ZipActionCallback* Progress = nullptr;
    // Set when a member could not be written or added: the save must fail.
    bool Failed = false;
    std::string Failure;
    // Set when a member could not be extracted or written because the user cancelled.
    bool Cancelled = false;
    // Loading: what could not be brought back, one item each, and whether the file ends early.
    std::vector<std::string> Losses;
    bool CutShort = false;

private:
    ProjectArchive() = default;
    bool storing = true;
    std::string projectPath;
    std::string text;
    std::vector<std::string> lines;
    size_t next = 0;
};

// What the project file needs from above the document.
struct ProjectFileHooks {
    // Creates a weather stream from a legacy .wtr/.wnd pair; true on success. Unset: the run
    // weather conversion.
    static std::function<bool(const std::string& wtrPath, const std::string& wndPath,
                              const std::string& wxsPath, CRun& run)>
        ConvertWtrWndToWxs;
    // Opens the legend window after a project with an open legend window was read.
    static std::function<void(CQNL4Doc&)> OpenLegendWindow;
};

// Deflate level of the data zip's members.
inline constexpr int ProjectZipCompressionLevel = 0;

// "<path without extension>.qzp".
std::string ProjectZipPath(const std::string& projectPath);

// Writes the project and its data zip to temporaries and renames them over the old pair (zip
// first) only when both are whole. False after a message; the old pair is then unchanged.
bool SaveProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress);
// Reads a project into an empty document. False after a message. What could not be read is
// listed in one message and the document is marked as opened with losses (see CQNL4Doc).
bool LoadProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress);

// The identity of a project file's text kept in its data zip, so a pair saved apart is told.
std::string ProjectPairStamp(std::string_view projectText);

// A member-name line of an added grid stored in the data zip: digits and ".tmp", nothing else.
bool IsGridMemberLine(std::string_view line);
