/*
 * Saves and loads a project as a pair: a text file and a data zip beside it. SaveProject has
 * Serialize write the document into a ProjectArchive, stamps the zip with a value computed from
 * the finished text, and puts both files in place as a set. LoadProject reads the text, checks its
 * header and the zip's stamp, and only then has Serialize fill the document. In both directions
 * the ProjectArchive carries the zip, the member folder, the progress callback and the outcome
 * flags. Content that could not be read is gathered as losses, and the document remembers the path
 * so that a later save over it asks first.
 */
#include "Quenlor6/document/ProjectFile.h"

#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/ProjectReader.h"
#include "Quenlor6/document/ProjectWriter.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunWeatherConversion.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "base/TextLines.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"
#include "platform/core/Zip.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <strings.h>
#include <sys/statvfs.h>
#include <thread>

using platform::Format;

// These hooks start empty, and calling an empty std::function throws, so a caller tests the hook
// first, as Serialize does with OpenLegendWindow.
std::function<bool(const std::string&, const std::string&, const std::string&, CRun&)>
    ProjectFileHooks::ConvertWtrWndToWxs;
std::function<void(CQNL4Doc&)> ProjectFileHooks::OpenLegendWindow;

// The archive's direction selects writer or reader. The outcome is left in ar.Failed and
// ar.Failure, not returned, so callers must look there before they use the result.
void CQNL4Doc::Serialize(ProjectArchive& ar) {
    if (ar.IsStoring()) {
        projectfile::ProjectWriter(*this, ar).Run();
        return;
    }
    // Stays true while the reader fills the document. Each way out of the loading branch must
    // reset it, the header failure below included.
    LoadingProject = true;
    // This consumes the header line, so the reader starts on the line after it and gets the
    // version as an argument. Version 0 stands for a header that is not accepted.
    const int version = ProjectFileVersionOf(ar.ReadLine());
    if (version == 0) {
        platform::GetUi().Message(ProjectHeaderErrorText, "Quenlor6", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error);
        LoadingProject = false;
        // LoadProject returns without a message when Failed is set, which is why the user is told
        // here first.
        ar.Failed = true;
        ar.Failure = ProjectHeaderErrorText;
        return;
    }
    projectfile::ProjectReader reader(*this, ar, version);
    reader.Run();
    LoadingProject = false;
    if (ar.Failed)
        return;
    // A Right of zero or less leaves the tree at its present width, and without a tree view there
    // is nothing to set.
    if (TreeViewHost* tree = GetTreeView(); tree && TreePlacement.Right > 0)
        tree->SetTreeWidth(TreePlacement.Right);
    // Runs last, when the document is filled and LoadingProject is false again, so the window
    // opens on a finished project.
    if (reader.LegendWindowWanted() && ProjectFileHooks::OpenLegendWindow)
        ProjectFileHooks::OpenLegendWindow(*this);
}

// Save and load ------------------------------------------------------------------------------

namespace {

// A private folder for member files, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string base = CRun::GetTemporaryFolder();
        if (base.empty() || !platform::FolderExists(base))
            base = "/tmp";
        std::string pattern = platform::JoinPath(base, "qnlXXXXXX");
        // mkdtemp replaces the six X characters in pattern itself, so pattern holds the real name
        // afterwards. On failure path stays empty, which is how SaveProject notices.
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~PrivateFolder() {
        if (!path.empty())
            platform::RemoveFolderTree(path);
    }
    // Two copies would own the same folder, and the first one destroyed would remove it under the
    // other.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// The text promises that the files on disk are unchanged, so this fits only failures that leave
// the old pair in place.
void SaveFailed(const std::string& path, const std::string& why) {
    platform::GetUi().Message("Unable to save the project file " + path + ".\n" + why +
                                  "\nThe project files already on disk were not changed.",
                              "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// Saving over the files a project was opened from without all of its content makes the loss
// permanent: the user says so first.
bool SaveOverLossesAllowed(const CQNL4Doc& document, const std::string& path) {
    if (document.OpenedWithLossesFrom.empty())
        return true;
    std::error_code ec;
    // The plain comparison settles the usual case; equivalent() catches another spelling or a link
    // to the same file. With ec it returns false instead of throwing when a path does not exist,
    // so saving under a new name raises no question.
    const bool same = document.OpenedWithLossesFrom == path ||
                      std::filesystem::equivalent(document.OpenedWithLossesFrom, path, ec);
    if (!same)
        return true;
    return platform::GetUi().Message(
               "This project was opened without some of its content (listed when it was "
               "opened).\nSaving it over " +
                   path +
                   " leaves that content out of the project files for good.\n\n"
                   "Save anyway?",
               "Quenlor6", platform::MsgButtons::YesNo,
               platform::MsgIcon::Warning) == platform::MsgResult::Yes;
}

void ReportLosses(const std::string& path, const std::vector<std::string>& losses) {
    // Keeps the message box readable: with 25 losses, 20 are listed and the last line says "and 5
    // more".
    constexpr size_t shown = 20;
    std::string text =
        "The project " + path + " was opened without the following, which could not be read:\n";
    for (size_t i = 0; i < losses.size() && i < shown; ++i)
        text += "    " + losses[i] + "\n";
    if (losses.size() > shown)
        text += Format("    and %zu more\n", losses.size() - shown);
    text += "Saving the project over its files would leave these out for good; Save asks first.";
    platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

} // namespace

// Returns true only once both files are in place. Each failure is reported through SaveFailed
// before false is returned; a user who declines the loss question gets no further message.
bool SaveProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress) {
    if (!SaveOverLossesAllowed(document, path))
        return false;
    HostWaitCursor wait(document.GetHost());
    const std::string zipPath = ProjectZipPath(path);
    // Declared before the zip, so it is destroyed after it and the member files outlast the zip
    // object.
    PrivateFolder members;
    // The pair is written whole beside the old one and replaces it as a set.
    platform::FileSetReplacement files(platform::GetFolder(path));
    const std::string projectTemp = files.TempPathFor(path);
    const std::string dataTemp = files.TempPathFor(zipPath);
    if (members.Path().empty() || projectTemp.empty() || dataTemp.empty()) {
        // The folder is named only when it is the reason (the record of saves may be).
        const std::string why = platform::WriteFailureReason(path, errno) + ".";
        SaveFailed(path, platform::WhyFolderNotWritable(path).empty()
                             ? why
                             : "The folder cannot be written: " + why);
        return false;
    }
    platform::ZipArchive zip;
    if (!zip.Open(dataTemp, platform::ZipArchive::Mode::Create)) {
        SaveFailed(path, "The data zip cannot be created: " + zip.LastError());
        return false;
    }
    zip.SetCompressionLevel(ProjectZipCompressionLevel);
    zip.SetCallback(progress, platform::ZipActionCallback::Add);
    ProjectArchive ar = ProjectArchive::ForStoring(path);
    // The zip, folder and progress must be set before Serialize, because the writer receives
    // nothing but the document and this archive.
    ar.Zip = &zip;
    ar.MemberFolder = members.Path();
    ar.Progress = progress;
    document.Serialize(ar);
    if (ar.Failed) {
        zip.Discard();
        SaveFailed(path, ar.Failure);
        return false;
    }
    // The stamp depends on the complete text, so it comes after Serialize, and it must be in the
    // zip before Close. LoadProject computes it again from the text it reads and compares the two.
    zip.SetComment(ProjectPairStamp(ar.Text()));
    if (!zip.Close()) {
        SaveFailed(path, zip.WasCancelled() ? "The save was cancelled."
                                            : "The data zip cannot be written: " + zip.LastError());
        return false;
    }
    {
        // Binary mode keeps the bytes exactly as stamped; any translation of line ends would make
        // the pair look mismatched on opening.
        std::FILE* file = std::fopen(projectTemp.c_str(), "wb");
        const std::string& text = ar.Text();
        bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Buffered bytes may reach the disk only at fclose, so a full drive can show up here after
        // a successful fwrite.
        if (file && std::fclose(file) != 0)
            ok = false;
        if (!ok) {
            SaveFailed(path, platform::NotWrittenText(path, platform::WriteFailureReason(path, errno)));
            return false;
        }
    }
    if (!files.Commit()) {
        SaveFailed(
            path, "The new files cannot be put in place: " + platform::WriteFailureReason(path, errno) + ".");
        return false;
    }
    // Cleared only after the commit: the files now match the document, so the next save has no
    // loss to ask about. After a failed save both marks remain.
    document.OpenedWithLossesFrom.clear();
    document.SetModifiedFlag(false);
    return true;
}

// The checks before Serialize return false without having filled the document. After Serialize,
// false can also mean that loading stopped partway.
bool LoadProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress) {
    HostWaitCursor wait(document.GetHost());
    // A save killed midway is finished (or undone) before its files are read.
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path)) {
        platform::GetUi().Message(platform::OpenCancelledText(path), "Quenlor6", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Warning);
        return false;
    }
    std::string text;
    {
        std::string why;
        std::FILE* file = platform::OpenRegularFile(path, "rb", &why);
        if (!file) {
            const std::string reason =
                platform::IsOtherThanRegularFile(path) ? platform::NotRegularFileText(path) : why;
            platform::GetUi().Message("Unable to open the project file " + path + ".\n" + reason, "Quenlor6",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    {
        size_t at = 0;
        // get takes a byte and peek only looks at it. The cast to unsigned char matters: a byte
        // 0xFF would otherwise become -1 where char is signed and pass for the end of the text.
        const auto get = [&]() -> int {
            return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
        };
        const auto peek = [&]() -> int {
            return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
        };
        std::string header;
        base::ReadTextLine(get, peek, header);
        // Tested before the document is touched; Serialize reads the header again from its own
        // archive.
        if (ProjectFileVersionOf(header) == 0) {
            // The file is named, and a later version's header said for what it is.
            // (Built step by step: g++ 12 wrongly warns of bounds on the chained temporaries here.)
            std::string message = ProjectHeaderErrorText;
            message += "\n";
            message += path;
            // Only this program's own header says a newer version wrote the file; another
            // program's name (Quenlor7) makes it no project of ours.
            constexpr std::string_view own = "Quenlor6 Project File Version ";
            int later = 0;
            // The min keeps the pointer inside a header shorter than the prefix. from_chars then
            // gets an empty range and reports an error, so no version is claimed.
            const char* digits = header.c_str() + std::min(header.size(), own.size());
            const char* end = header.c_str() + header.size();
            const auto [stop, error] = std::from_chars(digits, end, later);
            // The number must fill the rest of the line: "Version 99" parses to 99, while "Version
            // 99x" stops early and gets only the general message.
            if (header.compare(0, own.size(), own) == 0 && error == std::errc() && stop == end &&
                later > CurrentProjectFileVersion)
                message += Format(
                    "\nIt was written by a newer version of Quenlor6 (project file version %d).", later);
            platform::GetUi().Message(message, "Quenlor6", platform::MsgButtons::Ok,
                                      platform::MsgIcon::Error);
            return false;
        }
    }
    platform::ZipArchive zip;
    const std::string zipPath = ProjectZipPath(path);
    std::vector<std::string> losses;
    const bool haveZip = zip.Open(zipPath, platform::ZipArchive::Mode::Read);
    // A data zip that cannot be opened does not end the load: it becomes the first loss, and the
    // text is read with no zip attached.
    if (!haveZip) {
        losses.push_back("the data file " + zipPath + " (" + zip.LastError() +
                         "): every grid, overlay, run "
                         "output and log kept in it");
    } else {
        const std::string stamp = zip.Comment();
        const std::string own = ProjectPairStamp(text);
        // Only a comment with this prefix is compared, so a zip without such a stamp is opened
        // without the pair check.
        if (stamp.rfind("Quenlor6 project ", 0) == 0 && stamp != own) {
            // The stamp ends with the size of the text it was saved with.
            const size_t savedSize = std::strtoull(stamp.c_str() + stamp.rfind(' ') + 1, nullptr, 10);
            // With 900 bytes read and 1200 in the stamp, the message says the file is shorter,
            // "900 of 1200 bytes". An equal or larger size with a different stamp can only mean
            // another save.
            const size_t size = std::strtoull(own.c_str() + own.rfind(' ') + 1, nullptr, 10);
            const std::string why =
                size < savedSize ? Format(" is shorter than when it was saved with the project data file "
                                          "%s (%zu of %zu bytes): it was cut short, or it comes from "
                                          "another save.",
                                          zipPath.c_str(), size, savedSize)
                                 : " was not saved together with the project data file " + zipPath +
                                       ": one of them comes from another save.";
            // A save cut short and not finished (its note lost) keeps the pair's other new file in
            // its hidden folder: say where, and how to get it back.
            std::string waiting;
            for (const std::string& fresh : platform::WaitingNewFiles(
                     platform::GetFolder(path),
                     {platform::GetFileNameFromPath(path), platform::GetFileNameFromPath(zipPath)})) {
                // The file name alone tells which half of the pair is waiting, and so which path
                // it should be moved over.
                const std::string target =
                    fresh.substr(fresh.rfind('/') + 1) == platform::GetFileNameFromPath(path) ? path
                                                                                              : zipPath;
                const std::string hidden = platform::GetFolder(platform::GetFolder(fresh));
                // Nothing can be moved on a read-only drive; once it is writable, the open finishes
                // a save the record still holds by itself.
                struct statvfs drive {};
                // If statvfs fails, the drive is taken as writable and the user gets the
                // instructions for moving the file.
                if (::statvfs(hidden.c_str(), &drive) == 0 && (drive.f_flag & ST_RDONLY) != 0)
                    waiting += "\nThe new " + platform::GetFileNameFromPath(target) +
                               " of a save that was cut short waits in the hidden folder " + hidden +
                               ", on a drive that is read-only: it cannot be put in place now. Once the "
                               "drive is writable, open the project again; if it is still refused, move " +
                               fresh + " over " + target + ".";
                else
                    waiting += "\nThe new " + platform::GetFileNameFromPath(target) +
                               " of a save that was cut short waits in the hidden folder " + hidden +
                               ": move " + fresh + " over " + target +
                               " (with a file manager that shows hidden files, or mv) to open the project as "
                               "that save left it.";
            }
            // A mismatch refuses the project instead of counting as a loss, since the text of one
            // save would otherwise be joined with the data of another.
            platform::GetUi().Message("The project file " + path + why +
                                          "\nThe project was not opened; both files were left as they are." +
                                          waiting,
                                      "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
    }
    ProjectArchive ar = ProjectArchive::ForLoading(path, text);
    text.clear();
    PrivateFolder members;
    if (haveZip) {
        zip.SetCallback(progress, platform::ZipActionCallback::Extract);
        ar.Zip = &zip;
        ar.Progress = progress; // the reader names the members in it
    }
    ar.MemberFolder = members.Path();
    // Handed over before the reader runs, so a missing data zip heads the list of losses.
    ar.Losses = std::move(losses);
    document.Serialize(ar);
    // Released before the outcome is examined, so each return below leaves the zip closed.
    zip.Discard();
    // No message here: whatever sets Failed has to inform the user itself, as Serialize does for a
    // bad header.
    if (ar.Failed)
        return false;
    if (ar.Cancelled) {
        platform::GetUi().Message("Opening the project " + path + " was cancelled.", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    // A text that ends early counts as a loss, not a failure: the project opens with what was read
    // before the cut.
    if (ar.CutShort)
        ar.Losses.push_back("the end of the project file: it is cut short, and what it held after the "
                            "last line read is missing");
    // Converted weather makes the document differ from its files, so it starts out modified;
    // otherwise a fresh load starts unmodified.
    document.SetModifiedFlag(document.LegacyWeatherConverted);
    if (!ar.Losses.empty()) {
        ReportLosses(path, ar.Losses);
        // This is the path SaveOverLossesAllowed compares with. The load still returns true, so
        // callers cannot tell losses from the result alone.
        document.OpenedWithLossesFrom = path;
    }
    return true;
}
