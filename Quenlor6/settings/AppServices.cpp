/*
 * Gives the application one place for small tasks: reserving numbered work files, turning help
 * topics into addresses and opening them, writing a raster's side files and looking up names. Many
 * functions pass straight on to the platform or themes code. The help lookup has logic of its own:
 * ShowHelpTopic asks HelpAddress, which joins the base address from the settings with the page
 * that HelpTopicPage finds in the table.
 */
#include "Quenlor6/settings/AppServices.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <array>
#include <cstring>

namespace {

// Help pages of topics 1 to 64.
constexpr std::array<const char*, 64> HelpPages = {
    "DisplayCMDs/RH_Options_Menu.htm#EditPreferences",                               // 1
    "DisplayCMDs/RH_View_Menu.htm#3D",                                               // 2
    "DisplayCMDs/RH_View_Menu.htm#3Doptions",                                        // 3
    "VANTREL/VANTREL_Wx_Inputs.htm",                                                 // 4
    "VANTREL/VANTREL_Weather_Stream_and_Burn_Periods.htm",                           // 5
    "DisplayCMDs/RH_Options_Menu.htm#ManageColorRamps",                              // 6
    "FileTypes/PU_Grid_Files.htm#ContourAuxGrid",                                    // 7
    "AUX_VectorContour.htm#Properties",                                              // 8
    "AUX_VectorContour.htm#ArrangingThemes",                                         // 9
    "FileTypes/PU_Initial_Fuel_Moistures.htm",                                       // 10
    "FileTypes/PU_Custom_Fuel_Model_File.htm",                                       // 11
    "FileTypes/PU_Weather_File.htm",                                                 // 12
    "FileTypes/PU_Wind_File.htm",                                                    // 13
    "FileTypes/PU_Adjustment_Factors.htm",                                           // 14
    "VANTREL/VANTREL_Wx_Inputs.htm",                                                 // 15
    "VANTREL/VANTREL_Outputs_Tab.htm",                                               // 16
    "VANTREL/VANTREL_Model_Settings_Tab.htm",                                        // 17
    "FileTypes/Wind_Vectors.htm#VANTREL_Zephyrion_Options",                          // 18
    "Tutorial/TU_Load_LCP_and_Themes.htm",                                           // 19
    "AnalysisCMDs/AUX_Grid_Themes.htm",                                              // 20
    "Runs/Text_Outputs.htm",                                                         // 21
    "Runs/Output_Grids.htm",                                                         // 22
    "AnalysisCMDs/QN_Project.htm",                                                   // 23
    "Runs/Runs.htm#IndividualRun",                                                   // 24
    "Runs/Runs.htm",                                                                 // 25
    "FileTypes/PU_Grid_Files.htm#Grid_Theme_Commands",                               // 26
    "Runs/Using_Output_Vectors.htm",                                                 // 27
    "AUX_VectorContour.htm",                                                         // 28
    "AnalysisCMDs/AA_Landscape.htm",                                                 // 29
    "AnalysisCMDs/AA_Analysis_Areas.htm#NewAnalysisArea",                            // 30
    "AnalysisCMDs/AA_Analysis_Areas.htm",                                            // 31
    "AnalysisCMDs/LU_Generate_Landscape.htm#Revising_an_Existing_LCP_File",          // 32
    "AnalysisCMDs/QN_Open_Landscape.htm",                                            // 33
    "AnalysisCMDs/AUX_Grid_Themes.htm#NewGridTheme",                                 // 34
    "AUX_VectorContour.htm#NewVectorTheme",                                          // 35
    "AUX_VectorContour.htm#Contours",                                                // 36
    "FileTypes/Wind_Vectors.htm",                                                    // 37
    "AnalysisCMDs/Wind_Vectors.htm",                                                 // 38
    "Runs/Using_Output_Vectors.htm",                                                 // 39
    "AnalysisCMDs/LU_Generate_Landscape.htm",                                        // 40
    "AnalysisCMDs/Editing_a_Landscape.htm",                                          // 41
    "AnalysisCMDs/Create_Edit_Rules.htm",                                            // 42
    "FileTypes/PU_Grid_Files.htm#Properties",                                        // 43
    "Runs/Minimum_Travel_Time_Tab.htm",                                              // 44
    "DisplayCMDs/VectorDisplay.htm#Points",                                          // 45
    "DisplayCMDs/VectorDisplay.htm#Lines_Contours_Polygons",                         // 46
    "DisplayCMDs/RH_Options_Menu.htm#ManagePredefinedLegends",                       // 47
    "DisplayCMDs/VectorDisplay.htm#Spread_Wind_Max_Spot_Vectors",                    // 48
    "FileTypes/PU_Grid_Files.htm#Statistics",                                        // 49
    "Runs/Inputs_Tab.htm",                                                           // 50
    "Runs/Fire_Behavior_Options_Tab.htm",                                            // 51
    "Runs/Treatment_Optimization_Model_Tab.htm",                                     // 52
    "DisplayCMDs/VectorDisplay.htm#Points",                                          // 53
    "FileTypes/Wind_Vectors.htm#Quenlor_Zephyrion_Options",                          // 54
    "FileTypes/Weather_Stream_File.htm#Using_the_Custom_Weather_Stream_File_Editor", // 55
    "AnalysisCMDs/WND_&_WTR_Files_to_WXS.htm",                                       // 56
    "AnalysisCMDs/Convert_LCP_file_to_GeoTIFF.htm",                                  // 57
    "ZELOM/SpatialZelom_Inputs.htm",                                                 // 58
    "ZELOM/ZELOM_Moisture_Options.htm",                                              // 59
    "ZELOM/Emissions_and_Carbon_Outputs.htm",                                        // 60
    "ZELOM/Fuel_Consumption_Outputs.htm",                                            // 61
    "Runs/Quenlor.htm",                                                              // 62
    "VANTREL/Vantrel.htm",                                                           // 63
    "ZELOM/SpatialZelom_Intro.htm",                                                  // 64
};
// In the table above, position decides the topic, so a page inserted in the middle would shift all
// later topics. The array size must grow with the list: a declared entry without a text would be a
// null pointer, which HelpTopicPage cannot turn into a string.
constexpr const char* DownloadToolHelpPage = "AnalysisCMDs/Terra_Fetch.htm"; // topics above 64

} // namespace

// Keeps a reference and no copy. The settings must outlive this object, and a later change of
// storage folder or help base is seen by the next call.
AppServices::AppServices(const AppSettings& s) : settings(s) {}

// Finding the number and creating the file happen in one ReserveNumberedFile call, so the caller
// receives a name that already exists on disk and writes into that file. The other three variants
// differ only in the extension.
std::string AppServices::GetNextTempJpgName() const {
    return platform::ReserveNumberedFile(settings.TempFolder, ".jpg");
}

std::string AppServices::GetNextTempPngName() const {
    return platform::ReserveNumberedFile(settings.TempFolder, ".png");
}

std::string AppServices::GetNextTempTifName() const {
    return platform::ReserveNumberedFile(settings.TempFolder, ".tif");
}

std::string AppServices::GetNextTempThemeFileName() const {
    return platform::ReserveNumberedFile(settings.TempFolder, ".qnb");
}

// Topics count from 1 and the array from 0: topic 58 reads index 57,
// "ZELOM/SpatialZelom_Inputs.htm", and topic 65 gets the download tool's page. Both limits are
// tested before the lookup because operator[] does not check its index.
std::string AppServices::HelpTopicPage(int topic) {
    if (topic <= 0)
        return {};
    if (topic > static_cast<int>(HelpPages.size()))
        return DownloadToolHelpPage;
    return HelpPages[static_cast<size_t>(topic - 1)];
}

// With topic 25, a base of "docs/" gives "docs/Runs/Runs.htm" and an empty base gives
// "Runs/Runs.htm" with no slash in front. With topic 0 the base comes back as it is, its trailing
// slashes included.
std::string AppServices::MakeHelpAddress(const std::string& base, int topic) {
    if (topic <= 0)
        return base;
    std::string page = HelpTopicPage(topic);
    if (base.empty())
        return page;
    std::string prefix = base;
    // Removes however many slashes end the base, so "docs//" becomes "docs" before the single one
    // is put back. The test for empty comes first because back() on an empty string is undefined;
    // a base of slashes alone ends up empty and yields "/Runs/Runs.htm".
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    return prefix + "/" + page;
}

std::string AppServices::HelpAddress(int topic) const {
    return MakeHelpAddress(settings.HelpBaseUrl, topic);
}

void AppServices::ShowHelpTopic(int topic) const {
    platform::ShellOpenOrSay(HelpAddress(topic));
}

bool AppServices::WritePrjFile(const std::string& dataPath, const std::string& projection) {
    return WriteEsriPrj(dataPath, projection);
}

// The leading :: picks the free function. Without it the name would mean this same member, which
// would call itself without end.
PamFileHandle AppServices::BeginPamFile(const std::string& rasterPath) {
    return ::BeginPamFile(rasterPath);
}

// The file is only lent here by pointer; the handle stays with the caller until EndPamFile.
bool AppServices::WritePamBand(PamFile* file, int band, const std::string& description,
                               const std::string& unitType, const std::string& itemKey,
                               const std::string& itemValue) {
    return ::WritePamBand(file, band, description, unitType, itemKey, itemValue);
}

// Takes the handle by value and moves it on: the caller gives the file up here, after its last
// WritePamBand call.
bool AppServices::EndPamFile(PamFileHandle file) {
    return ::EndPamFile(std::move(file));
}

int AppServices::GetRasterCount(const std::string& path) {
    return GdalRasterCount(path);
}

std::string AppServices::GetThemeTypeName(int layerType) {
    return GetLayerTypeName(layerType);
}

// The overlays own the line-style names; the application uses the same table.
static_assert(LineStyleCount == DashStyleCount);

// Names and codes come from the dash-style table. The assertion above stops the build when the two
// counts differ, but it does not compare the order of the names.
int LineStyleFromName(const std::string& name) {
    return DashStyleFromName(name);
}

std::string LineStyleName(int code) {
    return DashStyleName(code);
}

// Works in the caller's buffer, which must be writable. strcspn gives the index of the first line
// end, 2 for "ab\r\n", or the text's length when there is none, in which case the terminator is
// just written over itself. Null comes back as null.
char* StripLineEnd(char* text) {
    if (text)
        text[std::strcspn(text, "\r\n")] = '\0';
    return text;
}

std::string StripLineEnd(std::string text) {
    // Without a line end find_first_of returns npos, the largest size_t, so min picks the full
    // length and the text stays whole. "ab\r\ncd" is cut to length 2.
    text.resize(std::min(text.size(), text.find_first_of("\r\n")));
    return text;
}
