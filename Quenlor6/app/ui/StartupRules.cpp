/*
 * Collects the start-up folders, copies them into the settings, points GDAL and PROJ at their
 * data, clears old work files from a folder and sorts a command-line path by its extension.
 * ConfigureGdal uses the folders filled in by DefaultStartupFolders and sets a flag at its end;
 * ShutDownGdal reads that flag.
 */
#include "Quenlor6/app/ui/StartupRules.h"

#include "Quenlor6/settings/AppSettings.h"
#include "platform/core/Paths.h"

#include <cpl_conv.h>
#include <cpl_multiproc.h>
#include <gdal.h>
#include <proj.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <system_error>

StartupFolders DefaultStartupFolders() {
    StartupFolders folders;
    folders.ProgramFolder = platform::ProgramFolder();
    folders.DataFolder = platform::DataFolder();
    folders.AppFolder = platform::ApplicationFolder();
    folders.TempFolder = platform::TemporaryFolder();
    return folders;
}

void ApplyStartupFolders(AppSettings& settings, const StartupFolders& folders) {
    settings.AppFolder = folders.AppFolder;
    settings.DataFolder = folders.DataFolder;
    settings.DefaultTempFolder = folders.TempFolder;
    settings.TempFolder = folders.TempFolder;
}

namespace {

// An exit before start-up reached GDAL must not tear down what was never set up.
bool gdalConfigured = false;

// An empty value counts as unset. GDAL's lookup also covers environment variables, so a setting
// made outside the program is respected.
bool IsUnset(const char* option) {
    const char* value = CPLGetConfigOption(option, nullptr);
    return !value || !*value;
}

} // namespace

void ConfigureGdal(const StartupFolders& folders) {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    const std::string gdalData = platform::JoinPath(folders.DataFolder, "gdal-data");
    const std::string projData = platform::JoinPath(folders.DataFolder, "proj");
    // All or nothing: with "gdal-data" present but "proj" absent, none of these options is set.
    if (IsUnset("GDAL_DATA") && platform::FolderExists(gdalData) && platform::FolderExists(projData)) {
        CPLSetConfigOption("GDAL_DATA", gdalData.c_str());
        CPLSetConfigOption("PROJ_LIB", projData.c_str());
        CPLSetConfigOption("PROJ_DEBUG", "3");
        const char* const paths[] = {projData.c_str(), nullptr};
        // The null context is PROJ's default one, and the count of 1 leaves out the closing null.
        proj_context_set_search_paths(nullptr, 1, paths);
    }
    if (IsUnset("ZEPHYRION_DATA")) {
        const std::string zephyrion = platform::JoinPath(folders.AppFolder, "zephyrion-data");
        CPLSetConfigOption("ZEPHYRION_DATA", zephyrion.c_str());
        // The GDAL option is not visible to getenv, so the environment gets the same value.
        setenv("ZEPHYRION_DATA", zephyrion.c_str(), 1);
    }
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    gdalConfigured = true;
}

void ShutDownGdal() {
    if (!gdalConfigured)
        return;
    // Cleared first, so a second call returns at once.
    gdalConfigured = false;
    GDALDestroyDriverManager();
    CPLCleanupTLS();
}

namespace {

// The names the program gives its grid work files: a number from 1 and ".qnb" ("12.qnb").
bool IsWorkGridName(const std::string& name) {
    // For "12.qnb" dot is 2 and the digits are "12". ".qnb" alone gives 0 and fails, as do
    // "01.qnb" and numbers of more than nine digits.
    const size_t dot = name.size() >= 4 ? name.size() - 4 : 0;
    if (dot == 0 || name.compare(dot, 4, ".qnb") != 0 || name[0] == '0' || dot > 9)
        return false;
    return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int DeleteWorkGrids(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    int deleted = 0;
    if (folder.empty())
        return 0;
    // The error-code forms do not throw: a folder that cannot be read ends the loop with the count
    // so far. Each removal has its own code, so one file that cannot be deleted does not stop the
    // rest.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // Only our own numbered files, and never through a link: the folder is the user's choice
        // and may hold their files.
        if (!IsWorkGridName(path.filename().string()) || !it->is_regular_file(error) || it->is_symlink(error))
            continue;
        std::error_code removeError;
        if (fs::remove(path, removeError))
            ++deleted;
    }
    return deleted;
}

CommandLineFile ClassifyCommandLineFile(const std::string& path) {
    if (path.empty())
        return CommandLineFile::None;
    if (platform::HasExtension(path, ".lcp") || platform::HasExtension(path, ".tif") ||
        platform::HasExtension(path, ".tiff"))
        return CommandLineFile::Landscape;
    // Whatever has none of the three extensions is taken as a project, even a name without an
    // extension.
    return CommandLineFile::Project;
}
