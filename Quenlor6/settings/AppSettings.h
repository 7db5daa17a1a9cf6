#pragma once
// Application-wide state of the main program that every part reads: folders, preference
// records, colour ramps, predefined legends, background, help address and grid layouts.
// The wx application object holds one of these; nothing here touches the toolkit.

#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/Preferences.h"
#include "Quenlor6/settings/GridLayouts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* PreferencesFileName = "Quenlor6.cfg";
inline constexpr const char* FactoryPreferencesFileName = "defaults.cfg";
inline constexpr const char* LayoutsFileName = "layouts.json";
inline constexpr const char* HelpUrlFileName = "OnlineHelpURL.txt";

inline constexpr const char* BuiltInHelpBaseUrl = "https://help.quenlor.org/quenlor6/";
// The workspace grey the factory preferences give the main window's background.
inline constexpr uint32_t FactoryBackgroundColor = 11250603; // RGB 171,171,171

// Header lines of the preferences file versions 1 to 8; version 0 has none.
inline constexpr int ConfigFileVersion = 8;
extern const char* const ConfigFileHeaders[ConfigFileVersion];

class AppSettings : public GridLayouts, public DocumentSettings {
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Folders. AppFolder holds the preferences, the layouts and the help address file;
    // DataFolder (read-only installed data) is the fallback for the factory files;
    // DefaultTempFolder is the storage folder used when no preferences file names one
    // (AppFolder when it is empty).
    std::string AppFolder;
    std::string TempFolder;
    std::string DataFolder;
    std::string DefaultTempFolder;

    int KeepLandscapeInMemory = 1;
    std::vector<std::unique_ptr<CColorRamp>> ColorRamps;
    WindowPlacement MainWindowPlacement;
    int UseBackgroundImage = 0;
    std::string BackgroundImagePath;
    uint32_t BackgroundColor = FactoryBackgroundColor;
    std::string HelpBaseUrl = BuiltInHelpBaseUrl;
    CWxGraphSettings WxGraphSettings;

    // Called with the background picture path whenever the preferences file names one; the
    // toolkit side loads the picture (a picture that cannot be loaded keeps the old one).
    std::function<void(const std::string&)> LoadBackgroundImage;

    // The user's file (which 0: "Quenlor6.cfg", else "defaults.cfg") or the factory file
    // (which 1: "defaults.cfg"); without either, the built-in defaults.
    void LoadConfigFile(int which);
    // 1 when the file could be opened, whatever its content; 0 (nothing changed) when not.
    // Appends to the three lists; empty them first when needed.
    int ReadConfigFile(const std::string& path);
    // Writes version 8; false when the file cannot be written (an old file is then kept).
    // On failure, failure (when given) says which file could not be written and why.
    bool WriteConfigFile(const std::string& path, std::string* failure = nullptr) const;
    // The version-8 text WriteConfigFile writes, with LF line ends.
    std::string ConfigFileText() const;
    // TempFolder and the theme preferences of a missing preferences file.
    void ApplyBuiltInDefaults();
    void FreePreferenceLists();

    // "layouts.json" of the application folder.
    void ReadLayouts();
    bool WriteLayouts(std::string* failure = nullptr) const;

    // What the start-up tells of a preferences or layouts file that is there but is not a regular
    // file (a FIFO, a folder): it is neither read nor, at exit, replaced. Empty when there is none.
    std::string SettingsFilesNotice() const;
    // The exit's save of the preferences and the layouts, leaving alone a file SettingsFilesNotice
    // names; false with failures (one line each) when a file could not be written.
    bool WriteSettingsFilesAtExit(std::string& failures) const;

    // First line of "OnlineHelpURL.txt" (application folder, else the data folder) as the help
    // base, with a trailing "/"; false when no such file opens (the base is unchanged).
    bool ReadHelpBaseUrl();
    bool ReadHelpBaseUrlFile(const std::string& path);

    // Preferences commands. The two loads return true when the preferences sheet is to be shown.
    void OnSavePreferencesAs();
    bool OnLoadSavedPreferences();
    bool OnLoadDefaultPreferences();

    std::string PreferencesFilePath() const;
    std::string LayoutsFilePath() const;

    // Gives LayerType 0..50 and Kind 0..2 to the records (done by the constructor).
    void NumberPreferenceRecords();

private:
    bool ReadFactoryConfigFile();
};
