/*
 * Checks and stages the application preferences: storage folder, the keep-in-memory flag,
 * background colour and picture. CApplicationPreferencesRules copies the settings into its own
 * fields in Init, the Choose and Set methods change those copies and raise modified, and Apply
 * writes the copies back and puts them into effect. The picture is the exception, since choosing
 * one destroys the old and loads the new through the hooks at once, before Apply. The free
 * functions supply the folder test, free space, file filter and version text.
 */
#include "Quenlor6/preferences/PreferencesAppPage.h"

#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <strings.h>
#include <sys/statvfs.h>

#include <cstdio>

using platform::GetUi;

bool CanWriteInFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    const std::string path = platform::ReserveUniqueFile(folder, "QuenlorWriteTest", ".txt");
    if (path.empty())
        return false;
    bool ok = false;
    if (std::FILE* file = std::fopen(path.c_str(), "w+b")) {
        ok = std::fputs("Quenlor", file) >= 0;
        // fclose stands first in the test so that the file is closed even after a failed write;
        // its result counts because buffered text may reach the disk only then.
        ok = std::fclose(file) == 0 && ok;
    }
    platform::RemoveFile(path);
    return ok;
}

long long FreeBytesForUser(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 262144 blocks of
    // 4096 bytes give 1073741824, which the folder question shows as 1024.0 MB.
    return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

std::string BuildPictureOpenFilter(const std::vector<PictureFormatInfo>& formats) {
    std::string all, entries;
    // A format named JPEG with jpg and jpeg becomes "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|", and its
    // patterns join the combined first entry. One without extensions is left out; if none remain
    // the result is empty, which ChooseBackgroundImage reports as a failure.
    for (const PictureFormatInfo& format : formats) {
        std::string patterns;
        for (const std::string& extension : format.Extensions) {
            if (!patterns.empty())
                patterns += ";";
            patterns += "*." + extension;
        }
        if (patterns.empty())
            continue;
        if (!all.empty())
            all += ";";
        all += patterns;
        entries += format.Name + " (" + patterns + ")|" + patterns + "|";
    }
    if (all.empty())
        return {};
    return "All Image Files (" + all + ")|" + all + "|" + entries;
}

std::string GraphicsVersionText(int major, int minor) {
    if (major == 0)
        return "OpenGL not available";
    return platform::Format("OpenGL %d.%d available", major, minor);
}

CApplicationPreferencesRules::CApplicationPreferencesRules(AppSettings& appSettings,
                                                           PictureHooks pictureHooks)
    : settings(appSettings), hooks(std::move(pictureHooks)) {
    Init();
}

void CApplicationPreferencesRules::Init() {
    storageFolder = settings.TempFolder;
    keepLandscapeInMemory = settings.KeepLandscapeInMemory;
    backgroundColor = settings.BackgroundColor;
    backgroundImagePath = settings.BackgroundImagePath;
    useBackgroundImage = settings.UseBackgroundImage != 0 ? 1 : 0;
    modified = false;
}

bool CApplicationPreferencesRules::ChooseStorageFolder() {
    auto& ui = GetUi();
    const std::optional<std::string> chosen = ui.ChooseFolder(StorageFolderTitle, storageFolder);
    if (!chosen || chosen->empty())
        return false;
    const long long freeBytes = FreeBytesForUser(*chosen);
    // When the free space cannot be read, the question shows 0.0 MB and still leaves the choice to
    // the user.
    const double megabytes = freeBytes < 0 ? 0.0 : static_cast<double>(freeBytes) / 1048576.0;
    if (ui.Message(platform::Format(
                       "The selected folder reports %.1f MB available. Set as storage directory?", megabytes),
                   "Quenlor6", platform::MsgButtons::YesNo,
                   platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return false;
    // The write test runs after the user agrees, and storageFolder changes only once it passes, so
    // a refused folder leaves the earlier one in place.
    if (!CanWriteInFolder(*chosen)) {
        ui.Message(StorageWriteError);
        return false;
    }
    storageFolder = *chosen;
    modified = true;
    return true;
}

bool CApplicationPreferencesRules::ChooseBackgroundColor() {
    const std::optional<uint32_t> colour = GetUi().ChooseColour(backgroundColor);
    if (!colour)
        return false;
    backgroundColor = *colour;
    modified = true;
    return true;
}

void CApplicationPreferencesRules::SetUseBackgroundImage(bool use) {
    useBackgroundImage = use ? 1 : 0;
    // With the path cleared, choosing the same picture later counts as new and loads it again.
    if (!use)
        backgroundImagePath.clear();
    modified = true;
}

bool CApplicationPreferencesRules::ChooseBackgroundImage() {
    const std::string filter =
        BuildPictureOpenFilter(hooks.Formats ? hooks.Formats() : std::vector<PictureFormatInfo>{});
    if (filter.empty()) {
        GetUi().Message("GetExporterFilter failed");
        return false;
    }
    platform::FileRequest request;
    request.filter = filter + "|";
    request.defaultExt = "bmp";
    request.initialPath = backgroundImagePath;
    const std::optional<std::string> chosen = GetUi().OpenFile(request);
    // The same picture again, in whatever case, loads nothing new.
    if (!chosen || strcasecmp(chosen->c_str(), backgroundImagePath.c_str()) == 0)
        return false;
    if (hooks.Destroy)
        hooks.Destroy();
    if (hooks.Load && hooks.Load(*chosen)) {
        backgroundImagePath = *chosen;
        modified = true;
        return true;
    }
    settings.BackgroundImagePath.clear();
    return false;
}

void CApplicationPreferencesRules::Apply() {
    settings.TempFolder = storageFolder;
    settings.KeepLandscapeInMemory = keepLandscapeInMemory;
    settings.BackgroundColor = backgroundColor;
    settings.UseBackgroundImage = useBackgroundImage;
    settings.BackgroundImagePath = backgroundImagePath;
    // New grid files go to the new folder from now on.
    SetThemeTempFolder(storageFolder);
    // Loads only if no picture is in memory, so one already loaded by ChooseBackgroundImage is not
    // read twice.
    if (useBackgroundImage) {
        if (!backgroundImagePath.empty() && hooks.IsLoaded && !hooks.IsLoaded() && hooks.Load)
            hooks.Load(backgroundImagePath);
    } else if (hooks.Destroy) {
        hooks.Destroy();
    }
    // Comes last, so that the repaint finds the new colour and picture in place.
    if (hooks.InvalidateMainWindow)
        hooks.InvalidateMainWindow();
}
