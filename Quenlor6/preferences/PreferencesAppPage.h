#pragma once
// Rules of the preferences sheet's application page: the storage folder (accepted only after a
// write test), the main window's background colour and picture, and applying them on OK. The wx
// page binds its controls to this class; the picture itself lives on the toolkit side and is
// reached through the callbacks.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class AppSettings;

inline constexpr const char* StorageFolderTitle = "Select a Directory to Save Outputs";
inline constexpr const char* StorageWriteError =
    "Error: Could not create a file for writing on the selected location.";

// True when a file can be created and written in the folder; the test file is gone afterwards
// (a uniquely named one, so no file of the user's is touched).
bool CanWriteInFolder(const std::string& folder);
// Bytes the folder's file system has free for the user; -1 when unknown.
long long FreeBytesForUser(const std::string& folder);

// One picture format the toolkit reads: its name and extensions without dots.
struct PictureFormatInfo {
    std::string Name;
    std::vector<std::string> Extensions;
};
// "All Image Files (...)|...|" followed by one entry per format; empty without formats.
std::string BuildPictureOpenFilter(const std::vector<PictureFormatInfo>& formats);

// The 3-D line of the page from the probed graphics version.
std::string GraphicsVersionText(int major, int minor);

class CApplicationPreferencesRules {
public:
    struct PictureHooks {
        std::function<bool()> IsLoaded;               // a background picture is loaded
        std::function<bool(const std::string&)> Load; // loads a file, replacing the picture
        std::function<void()> Destroy;                // drops the loaded picture
        std::function<void()> InvalidateMainWindow;   // repaints the main window's background
        std::function<std::vector<PictureFormatInfo>()> Formats;
    };

    CApplicationPreferencesRules(AppSettings& settings, PictureHooks hooks);

    // Page initialisation from the application's records.
    void Init();

    // Button 1210: folder chooser, free-space question, write test. True when the folder changed.
    bool ChooseStorageFolder();
    // Swatch 1268: the colour dialog. True when the colour changed.
    bool ChooseBackgroundColor();
    // Check box 1271; clearing it also empties the picture path.
    void SetUseBackgroundImage(bool use);
    bool IsPictureButtonEnabled() const { return useBackgroundImage != 0; }
    // Button 1270: picks and loads a picture. True when the page's path changed.
    bool ChooseBackgroundImage();
    // OK: the page's values become the application's.
    void Apply();

    bool IsModified() const { return modified; }
    const std::string& StorageFolder() const { return storageFolder; }
    uint32_t BackgroundColor() const { return backgroundColor; }
    int UseBackgroundImage() const { return useBackgroundImage; }
    const std::string& BackgroundImagePath() const { return backgroundImagePath; }

private:
    AppSettings& settings;
    PictureHooks hooks;
    std::string storageFolder;
    int keepLandscapeInMemory = 1;
    uint32_t backgroundColor = 0;
    int useBackgroundImage = 0;
    std::string backgroundImagePath;
    bool modified = false;
};
