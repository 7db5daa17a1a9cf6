#pragma once
// Project archives (.qza): one zip with the project file, its data zip and every file the project
// refers to, under the paths the project names. The writer lists and adds them; the reader unpacks
// them flat into a folder and rewrites the project's path lines to point there, walking the
// project file's lines in the layout of its version.

#include <string>
#include <vector>

class CQNL4Doc;

namespace platform {
class ZipActionCallback;
}

inline constexpr const char* ArchiveVersionMember = "ArchiveVersion.txt";
inline constexpr const char* ArchiveVersionText = "4";

// One file of an archive: its member name (the path as the project names it) and where it is read.
struct ArchiveFile {
    std::string member;
    std::string path;
};

// The files of the project after the version member, in the order they are added; each member
// name once. Files the project names that do not exist are listed in missing (and left out).
std::vector<ArchiveFile> ListProjectArchiveFiles(const CQNL4Doc& document, const std::string& projectPath,
                                                 std::vector<std::string>& missing);

// Writes the archive; false with error (or cancelled) when it could not be written, and then an
// existing archive at the path stays as it was.
bool WriteProjectArchive(const CQNL4Doc& document, const std::string& projectPath,
                         const std::string& archivePath, platform::ZipActionCallback* progress,
                         std::vector<std::string>& missing, std::string& error, bool& cancelled);

struct ArchiveExtraction {
    bool cancelled = false;
    std::string projectPath; // the project written into the folder; empty when none was
};

// Unpacks an archive into folder and writes its project there. Messages go through the Ui seam.
ArchiveExtraction ExtractProjectArchive(const std::string& archivePath, const std::string& folder,
                                        platform::ZipActionCallback* progress);

// The rewrite of a project file's lines for a folder: lines are the project member's lines;
// lookup tells whether a member of that name exists and extracts it (with the name it gets in the
// folder) -- false when it does not or cannot be extracted.
struct ArchiveWalkHost {
    virtual ~ArchiveWalkHost() = default;
    // Extracts the member named exactly like text (any case) into the folder; false when absent.
    virtual bool Extract(const std::string& memberName) = 0;
    virtual void Message(const std::string& text) = 0;
    // True once the user stopped the extraction; the walk then ends.
    virtual bool Stopped() const = 0;
    // Where the file extracted for destination (a path in the folder) can be read while the walk
    // runs: the extraction may land its files only at its end.
    virtual std::string ExtractedPath(const std::string& destination) const { return destination; }
};
// The rewritten lines; projectMemberName names the data zip ("x.qnl" -> "x.qzp").
std::vector<std::string> WalkArchivedProject(const std::vector<std::string>& lines,
                                             const std::string& projectMemberName, const std::string& folder,
                                             ArchiveWalkHost& host);
