/*
 * Writes a critique of the active area as PDF or HTML to a path the user picks and opens the
 * result. Both commands check for an active area, ask for the target, let the document write to
 * the replacement's temporary path and leave the outcome to FinishReport, which commits or
 * abandons it. The PDF also needs a name for a picture file. A writer's result of 1 is success;
 * other values lead to the error message.
 */
#include "Quenlor6/commands/CritiqueCommands.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ThemeSettings.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <filesystem>
#include <optional>

namespace {

std::optional<std::string> AskPath(const char* extension, const char* filter) {
    platform::FileRequest request;
    request.filter = filter;
    request.defaultExt = extension;
    // Replacing a file the user has is asked first.
    request.overwritePrompt = true;
    return platform::GetUi().SaveFile(request);
}

void Say(const std::string& text) {
    platform::GetUi().Message(text);
}

// The written report handed to the desktop; where nothing opens it the user learns where it is.
void OpenReport(const std::string& path) {
    // A report that cannot be opened still counts as written: FinishReport returns true after this
    // message.
    if (!platform::GetUi().ShellOpen(path))
        platform::GetUi().Message("The critique was written to\n" + path +
                                      "\nThe system could not open it: no application is set up to open it, "
                                      "or it could not be started.",
                                  "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// The hook's name comes first, then a file reserved in the theme folder, then one in the system's
// temporary folder. OnCritiquePdf treats an empty result as a failed report.
std::string NextChartPicture() {
    if (const auto& next = GetDocDialogHooks().NextTempJpgName)
        if (std::string name = next(); !name.empty())
            return name;
    std::string folder = GetThemeTempFolder();
    if (folder.empty())
        folder = std::filesystem::temp_directory_path().string();
    return platform::ReserveUniqueFile(folder, "critique", "jpg");
}

// A written report takes the place of the file at path and is opened; one not written (or not put
// in place) leaves the user's file as it was, with the message.
bool FinishReport(platform::FileReplacement& replacement, const std::string& path, const char* kind,
                  bool written) {
    // Commit runs only for a written report; Abandon follows both a failed write and a failed
    // commit.
    if (!written || !replacement.Commit()) {
        replacement.Abandon();
        Say(platform::Format("Error creating %s as %s", path.c_str(), kind));
        return false;
    }
    OpenReport(path);
    return true;
}

} // namespace

bool OnCritiquePdf(CQNL4Doc& document) {
    if (!document.ActiveArea)
        return false;
    const std::optional<std::string> path = AskPath("pdf", "PDF Files (*.pdf)|*.pdf||");
    if (!path)
        return false;
    HostWaitCursor wait(document.GetHost());
    platform::FileReplacement replacement(*path);
    // Stops with its own message before a picture name is taken; the HTML command reports the same
    // case through FinishReport.
    if (!replacement.IsReady()) {
        Say(platform::Format(
            "Error creatiing %s for write access.\nIs the file in use by another application?",
            path->c_str()));
        return false;
    }
    const std::string picture = NextChartPicture();
    // The order of the test matters: without a picture name the writer is not called and the
    // report counts as not written.
    return FinishReport(replacement, *path, "LCP Critique",
                        !picture.empty() && document.WriteCritiquePdf(replacement.TempPath(), picture) == 1);
}

bool OnCritiqueHtml(CQNL4Doc& document) {
    if (!document.ActiveArea)
        return false;
    const std::optional<std::string> path =
        AskPath("html", "HTML Files (*.html)|*.html|All Files (*.*)|*.*||");
    if (!path)
        return false;
    HostWaitCursor wait(document.GetHost());
    platform::FileReplacement replacement(*path);
    // IsReady is asked first, so the writer gets the temporary path only when there is a target to
    // write for.
    return FinishReport(replacement, *path, "HTML Critique",
                        replacement.IsReady() && document.WriteCritiqueHtml(replacement.TempPath()) == 1);
}
