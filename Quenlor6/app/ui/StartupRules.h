#pragma once
// Start-up steps of the main program that need no toolkit: the folders, the GDAL and PROJ set-up,
// the first instance's clean-up of old grid files and the reading of the command line.

#include <string>

class AppSettings;

// Program folder P, installed data beside it, the application and the default storage folder.
struct StartupFolders {
    std::string ProgramFolder;
    std::string DataFolder;
    std::string AppFolder;
    std::string TempFolder;
};
StartupFolders DefaultStartupFolders();

// Where the settings read and write their files, and the storage folder until the preferences
// name another.
void ApplyStartupFolders(AppSettings& settings, const StartupFolders& folders);

// "GDAL_PAM_ENABLED"; "GDAL_DATA", "PROJ_LIB" and the PROJ search path only when GDAL_DATA is
// unset and the program carries its own data folders (else the system's stay in use);
// "ZEPHYRION_DATA" under the application folder when it is unset. Then all drivers registered.
void ConfigureGdal(const StartupFolders& folders);
// Undoes ConfigureGdal; nothing when it never ran.
void ShutDownGdal();

// Deletes the program's numbered grid work files ("1.qnb", "2.qnb", ...) of a folder, not its
// subfolders, other files or links; the number deleted.
int DeleteWorkGrids(const std::string& folder);

// What a path named on the command line is.
enum class CommandLineFile { None, Project, Landscape };
CommandLineFile ClassifyCommandLineFile(const std::string& path);
// Added to File > Open's "is not a Quenlor project file" when the file is a landscape.
inline constexpr const char* LandscapeOpensHereText =
    "\nA landscape opens in a project: File > New, then Landscape > Open Landscape.";
