#pragma once
// Small services of the application that many parts call: numbered work files in the storage
// folder, online-help pages, the ".prj" and GDAL ".aux.xml" writers, line-style and layer-type
// names, the bitmaps of the "..." popup menus and a few helpers.

#include "Quenlor6/common/MenuBitmaps.h"
#include "Quenlor6/themes/PamFile.h"

#include <memory>
#include <string>
#include <vector>

class AppSettings;

class AppServices {
public:
    explicit AppServices(const AppSettings& settings);

    // The first free "N.ext" from 1 in the storage folder, reserved by creating it empty
    // (a name held by a file or folder is skipped). Empty when the folder cannot be written.
    std::string GetNextTempJpgName() const;
    std::string GetNextTempPngName() const;
    std::string GetNextTempTifName() const;
    std::string GetNextTempThemeFileName() const; // ".qnb" grid files

    // Opens the help page of a topic with the desktop's browser.
    void ShowHelpTopic(int topic) const;
    std::string HelpAddress(int topic) const;

    // The page of a topic (empty for topics of 0 or less).
    static std::string HelpTopicPage(int topic);
    // Base and page joined with exactly one "/"; the base alone for topics of 0 or less.
    static std::string MakeHelpAddress(const std::string& base, int topic);

    // Writes the projection (converted to the ESRI form when GDAL reads it, else unchanged)
    // beside the data file, replacing the file's own extension by ".prj".
    static bool WritePrjFile(const std::string& dataPath, const std::string& projection);

    // Writing "<raster>.aux.xml": begin, one band call per band in band order, end. The file
    // appears only when EndPamFile succeeds.
    static PamFileHandle BeginPamFile(const std::string& rasterPath);
    // The item line is written only when key and value are both non-empty; false when the file
    // is none, a write fails or the key cannot be an XML element name.
    static bool WritePamBand(PamFile* file, int band, const std::string& description,
                             const std::string& unitType, const std::string& itemKey,
                             const std::string& itemValue);
    static bool EndPamFile(PamFileHandle file);

    // Number of raster bands, 0 when GDAL cannot open the file.
    static int GetRasterCount(const std::string& path);

    // Layer type name; empty outside 0..50.
    static std::string GetThemeTypeName(int layerType);

private:
    const AppSettings& settings;
};

// Line styles 0 "Solid" to 10 "DashDotDotDotGap"; exact names, case-sensitive.
inline constexpr int LineStyleCount = 11;
int LineStyleFromName(const std::string& name); // 0 for an unknown name
std::string LineStyleName(int code);            // "Solid" for an unknown code

// Ends the text at its first carriage return or line feed.
char* StripLineEnd(char* text);
std::string StripLineEnd(std::string text);
