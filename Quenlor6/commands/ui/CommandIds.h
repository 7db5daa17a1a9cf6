/*
 * Gives the frames, the toolbar and the shader bar one shared set of numbers, so that menus,
 * buttons and handlers agree on each command. Most command ids lie above the toolkit's limit of
 * 32767 and have to pass through WxId before wx sees them. MainToolbarEntries lists the toolbar
 * from left to right as 19 commands and 6 separators; no command has the value 0, which leaves it
 * free to mark a separator. Its size is fixed, so an added entry needs a larger bound, and a
 * removed one would leave a trailing 0.
 */
#pragma once
// Command and control identifiers of the frames, the system's own numbers. wx takes window and
// menu ids below 32767 only: WxId gives the id the toolkit sees.

#include "platform/wx/MenuIds.h"

namespace cmd {
// Application and frame commands.
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePrint = 57607;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int HelpIndex = 57666;
inline constexpr int HelpFinder = 57667;
inline constexpr int HelpUsing = 57670;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;
inline constexpr int ColorRamps = 32884;
inline constexpr int PredefinedLegends = 32892;
inline constexpr int EditPreferences = 32885;
inline constexpr int SavePreferencesAs = 32904;
inline constexpr int LoadSavedPreferences = 32906;
inline constexpr int LoadDefaultPreferences = 32897;
inline constexpr int ConvertWtrWnd = 32995;
inline constexpr int ExtractArchive = 32883;
inline constexpr int ShaderBar = 32891;
inline constexpr int CreateLandscapeFile = 32895;
inline constexpr int ConvertLcpToGeoTiff = 32952;
inline constexpr int Help = 32971;
inline constexpr int LaunchTerrafetch = 33087;
inline constexpr int LaunchTerrafetchLandscape = 33088;
inline constexpr int LaunchSkyfetch = 33103;

// Document commands on the toolbar.
inline constexpr int ZoomIn = 32771;
inline constexpr int ZoomOut = 32772;
// The four pointer commands run from 32858 to 32861 in the order zoom in, zoom out, pan, identify,
// matching pointer modes 0 to 3. They choose what a click does, and are separate from ZoomIn and
// ZoomOut above.
inline constexpr int PointerZoomIn = 32858;
inline constexpr int PointerZoomOut = 32859;
inline constexpr int Pan = 32860;
inline constexpr int Back = 32980;
inline constexpr int Forward = 32981;
inline constexpr int Identify = 32861;
// These ids do not follow the order of the shape modes: points, lines and polygons are modes 4, 5
// and 6, but polygons have the lowest id. A mode cannot be found by subtracting a base here.
inline constexpr int CreatePoints = 32975;
inline constexpr int CreateLines = 32976;
inline constexpr int CreatePolygons = 32974;
inline constexpr int Measure = 33036;
inline constexpr int CritiqueHtml = 32947;
inline constexpr int CritiquePdf = 32946;

// Recent files: our own range, wxID_FILE1..9 holds only nine.
inline constexpr int RecentFileFirst = 40101;
// The ids run from 40101 to 40110, so the position of a file in the list is its id less
// RecentFileFirst.
inline constexpr int RecentFileCount = 10;

// Windows.
inline constexpr int ShaderBarWindow = 103;
inline constexpr int SplitterWindow = 59648;

// Shader bar controls.
inline constexpr int ReliefCheck = 1040;
// The shader bar's control numbers are already below 32767, and they are not in numeric order, so
// none can be derived from its neighbour.
inline constexpr int AzimuthEdit = 1025;
inline constexpr int AzimuthSpin = 1032;
inline constexpr int IntensityEdit = 1121;
inline constexpr int IntensitySpin = 1072;
inline constexpr int ApplyButton = 1122;
} // namespace cmd

// The main toolbar's 25 entries, 0 for a separator.
inline constexpr int MainToolbarEntries[25] = {cmd::FileNew,
                                               cmd::FileOpen,
                                               cmd::FileSave,
                                               0,
                                               cmd::FilePrint,
                                               0,
                                               cmd::ZoomIn,
                                               cmd::ZoomOut,
                                               0,
                                               cmd::PointerZoomIn,
                                               cmd::PointerZoomOut,
                                               cmd::Pan,
                                               cmd::Back,
                                               cmd::Forward,
                                               0,
                                               cmd::Identify,
                                               cmd::CreatePoints,
                                               cmd::CreateLines,
                                               cmd::CreatePolygons,
                                               cmd::Measure,
                                               0,
                                               cmd::CritiqueHtml,
                                               cmd::CritiquePdf,
                                               0,
                                               cmd::Help};
