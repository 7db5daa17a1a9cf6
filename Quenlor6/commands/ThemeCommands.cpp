/*
 * Adds, saves and deletes the document's themes and opens the windows that describe them. Grid
 * files become one theme per file or per raster band and join every analysis area, the first one
 * creating the default area. Saving chooses by file extension between the theme's cells and a
 * picture of the map, which is built in memory and written by GDAL. Grid, vector and contour
 * deletions share two templates that ask once, remove each theme with its tree item and refresh
 * once at the end; wind vector themes take their own path because the document refreshes for them.
 */
#include "Quenlor6/commands/ThemeCommands.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_alg.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cctype>
#include <memory>

using platform::Format;
using platform::GetUi;

namespace {

void RemoveTreeItem(CQNL4Doc& document, TreeItemHandle item) {
    if (TreeViewHost* tree = document.GetTreeView(); tree && item)
        tree->DeleteItem(item);
}

void RebuildPointWindow(CQNL4Doc& document) {
    // The point window exists only while it is open, hence the test.
    if (document.PointDialog)
        document.PointDialog->Rebuild();
}

void AfterDelete(CQNL4Doc& document) {
    document.UpdateAllViews(HintListsChanged);
    document.RebuildProjectWindows();
    document.SetModifiedFlag(true);
}

// The text after the last point, lowered; a name without a point has none.
std::string LoweredExtension(const std::string& path) {
    // The folder part is cut off first, so a point in a folder name does not count. "Map.v2.TIF"
    // gives "tif", and a name ending in a point gives an empty text.
    const std::string name = platform::GetFileNameFromPath(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which plain char can hold for letters outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The driver is GDAL's short name, and the entry is one label and pattern pair of a file dialog
// filter. The extensions decide the format when saving; they must be lower case, since they are
// compared with a lowered extension, and they may go beyond the entry's pattern, as "dib" does.
struct PictureFormat {
    const char* driver;
    const char* entry;
    std::vector<const char*> extensions;
};

const std::vector<PictureFormat>& PictureFormats() {
    static const std::vector<PictureFormat> formats = {
        {"BMP", "BMP Files (*.bmp)|*.bmp", {"bmp", "dib"}},
        {"GIF", "GIF Files (*.gif)|*.gif", {"gif"}},
        {"JPEG", "JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg", {"jpg", "jpeg", "jpe", "jfif"}},
        {"PNG", "PNG Files (*.png)|*.png", {"png"}},
    };
    return formats;
}

using DatasetPtr = GDALDatasetUniquePtr;

// The picture as a three-band byte dataset in memory.
DatasetPtr MakeMemoryPicture(const RgbImage& image) {
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!memory)
        return nullptr;
    DatasetPtr dataset(memory->Create("", image.Width(), image.Height(), 3, GDT_Byte, nullptr));
    if (!dataset)
        return nullptr;
    // The picture's bytes are pixel-interleaved RGB.
    auto* bits = const_cast<uint8_t*>(image.Bits());
    int bands[3] = {1, 2, 3};
    // The three spacings are 3 bytes to the next pixel, Pitch to the next row and 1 to the next
    // band. With a pitch of 12, the green byte of column 2 in row 1 is read at 12 + 6 + 1 = 19.
    // Using the pitch rather than three times the width keeps padded rows straight.
    if (dataset->RasterIO(GF_Write, 0, 0, image.Width(), image.Height(), bits, image.Width(), image.Height(),
                          GDT_Byte, 3, bands, 3, image.Pitch(), 1, nullptr) != CE_None)
        return nullptr;
    return dataset;
}

// GIF holds one palette band: a median-cut palette of 256 colours, dithered.
DatasetPtr MakePalettePicture(GDALDataset& rgb) {
    // The input has to be a three-band dataset such as MakeMemoryPicture returns, which has
    // already found the same MEM driver.
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    DatasetPtr indexed(memory->Create("", rgb.GetRasterXSize(), rgb.GetRasterYSize(), 1, GDT_Byte, nullptr));
    if (!indexed)
        return nullptr;
    GDALColorTable table;
    GDALRasterBandH r = rgb.GetRasterBand(1), g = rgb.GetRasterBand(2), b = rgb.GetRasterBand(3);
    // The order matters: the median cut fills the table, the dithering then writes for each pixel
    // an index into that table, and the table is finally attached to the band. Without it the
    // indexes would carry no colours.
    if (GDALComputeMedianCutPCT(r, g, b, nullptr, 256, &table, nullptr, nullptr) != CE_None)
        return nullptr;
    if (GDALDitherRGB2PCT(r, g, b, indexed->GetRasterBand(1), &table, nullptr, nullptr) != CE_None)
        return nullptr;
    indexed->GetRasterBand(1)->SetColorTable(&table);
    return indexed;
}

} // namespace

// Adding grid themes -------------------------------------------------------------------------

void AddGridThemeToDocument(CQNL4Doc& document, CTheme* theme) {
    // With no area yet, the theme's own bounds become the default area and the theme is shown at
    // once. The theme is listed before the area is created, so it is already part of the document
    // by then.
    if (document.AnalysisAreas.empty()) {
        document.GridThemes.push_back(theme);
        document.CreateAnalysisArea(theme->North, theme->East, theme->South, theme->West, DefaultAreaName);
        document.SetVisibleTheme(theme);
        return;
    }
    document.GridThemes.push_back(theme);
    // A later theme leaves the visible theme alone. Each area records the theme's rectangle, and a
    // legend only when one could be made.
    for (CQuenlor2WorkArea* area : document.AnalysisAreas) {
        area->AddThemeRect(theme);
        if (CThemeLegendData* legend = area->CreateThemeLegendData(theme))
            area->ThemeLegends.push_back(legend);
    }
}

int AddGridThemeFiles(CQNL4Doc& document, const std::vector<std::string>& paths) {
    HostWaitCursor wait(document.GetHost());
    int added = 0;
    // Takes ownership of the theme, so a refused one is freed on return; a message appears only
    // when the reader left a reason. An accepted one is released to the document, and the views
    // are refreshed per theme rather than per call.
    auto add = [&](std::unique_ptr<CTheme> theme, int result) {
        // A theme its reader refused adds nothing.
        if (result <= 0) {
            if (!theme->ReadError.empty())
                GetUi().Message("Error opening grid theme\n" + theme->ReadError);
            return;
        }
        AddGridThemeToDocument(document, theme.release());
        ++added;
        document.UpdateAllViews(HintListsChanged);
        document.SetModifiedFlag(true);
        RebuildPointWindow(document);
    };
    for (const std::string& path : paths) {
        if (LoweredExtension(path) == "asc") {
            auto theme = std::make_unique<CTheme>();
            // Loaded in its own statement, because within one call the theme might be moved away
            // before the load was evaluated.
            const int result = theme->LoadGridFile(10, path);
            add(std::move(theme), result);
            continue;
        }
        const int bands = GdalRasterCount(path);
        // GDAL numbers bands from 1. A file with three bands gives up to three themes, a refused
        // band does not stop the next, and a count of 0 adds nothing.
        for (int band = 1; band <= bands; ++band) {
            auto theme = std::make_unique<CTheme>();
            const int result = theme->ImportGdalBand(10, path, band);
            add(std::move(theme), result);
        }
    }
    return added;
}

int OnNewGridTheme(CQNL4Doc& document) {
    platform::FileRequest request;
    request.filter =
        "GeoTiff Files (*.tif)|*.tif;*.tiff|Ascii Grid Files (*.asc)|*.asc|All Files (*.*)|*.*||";
    request.overwritePrompt = false;
    const auto paths = GetUi().OpenFiles(request);
    if (!paths)
        return 0;
    // The result counts themes, not files, so one file with several bands can yield more than 1.
    return AddGridThemeFiles(document, *paths);
}

// Saving -------------------------------------------------------------------------------------

std::string GetPictureExporterFilter() {
    // Registers the drivers only when none are present, so this function and SaveMapPicture can be
    // called in either order.
    if (GDALGetDriverCount() == 0)
        GDALAllRegister();
    std::string filter;
    // Only formats whose driver this GDAL build has are offered, so the result is empty when it
    // has none of them. Each entry gets a closing bar; OnSaveThemeAs adds one more, and the two
    // bars end the filter.
    for (const PictureFormat& format : PictureFormats())
        if (GetGDALDriverManager()->GetDriverByName(format.driver))
            filter += std::string(format.entry) + "|";
    return filter;
}

bool SaveMapPicture(const RgbImage& image, const std::string& path) {
    if (image.IsNull() || image.Width() <= 0 || image.Height() <= 0)
        return false;
    if (GDALGetDriverCount() == 0)
        GDALAllRegister();
    const std::string extension = LoweredExtension(path);
    const PictureFormat* format = nullptr;
    // The loop does not stop at a match, which is harmless because no extension appears under two
    // formats.
    for (const PictureFormat& candidate : PictureFormats())
        if (std::find(candidate.extensions.begin(), candidate.extensions.end(), extension) !=
            candidate.extensions.end())
            format = &candidate;
    if (!format)
        return false;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format->driver);
    if (!driver)
        return false;
    DatasetPtr rgb = MakeMemoryPicture(image);
    if (!rgb)
        return false;
    // GIF gets a separate palette dataset made from the RGB one; the other formats take over the
    // RGB dataset itself, after which rgb is empty.
    DatasetPtr source = std::string(format->driver) == "GIF" ? MakePalettePicture(*rgb) : std::move(rgb);
    if (!source)
        return false;
    // GDAL's own error output is silenced for the rest of the function; the caller learns of a
    // failure from the result. The handler and the option below are put back when their objects
    // leave scope.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // A picture needs no GDAL side file.
    CPLConfigOptionSetter noPam("GDAL_PAM_ENABLED", "NO", false);
    // A null list is a valid empty option list for GDAL, and CSLDestroy accepts it too, so formats
    // without options need no special case.
    char** options = nullptr;
    if (std::string(format->driver) == "JPEG")
        options = CSLSetNameValue(options, "QUALITY", "90");
    DatasetPtr written(driver->CreateCopy(path.c_str(), source.get(), FALSE, options, nullptr, nullptr));
    CSLDestroy(options);
    return written != nullptr;
}

// Needs a visible theme and an active area for the two grid formats, which OnSaveThemeAs has
// checked. The area's save methods return 0 for success, hence the comparison.
bool SaveThemeOrPicture(CQNL4Doc& document, const RgbImage* mapImage, const std::string& path) {
    const std::string extension = LoweredExtension(path);
    if (extension == "asc")
        return document.ActiveArea->SaveThemeAsAsciiGrid(document.VisibleTheme, path) == 0;
    if (extension == "tif")
        return document.ActiveArea->SaveThemeAsGeoTiff(document.VisibleTheme, path) == 0;
    if (!mapImage || !SaveMapPicture(*mapImage, path)) {
        GetUi().Message("Save image failed.");
        return false;
    }
    return true;
}

bool OnSaveThemeAs(CQNL4Doc& document, const RgbImage* mapImage) {
    if (!document.VisibleTheme || !document.ActiveArea)
        return false;
    const std::string pictures = GetPictureExporterFilter();
    if (pictures.empty()) {
        GetUi().Message("GetExporterFilter failed");
        return false;
    }
    platform::FileRequest request;
    request.filter = "GeoTIFF and Ascii Grid Files (*.tif;*.asc)|*.tif;*.asc|GeoTIFF Files (*.tif)|*.tif|"
                     "Ascii Grid Files (*.asc)|*.asc|" +
                     pictures + "|";
    request.defaultExt = "tif";
    request.overwritePrompt = true;
    const auto path = GetUi().SaveFile(request);
    if (!path)
        return false;
    // A picture given by the caller wins. Otherwise the hook is asked, and only after a path was
    // chosen, so a Cancel never draws the map.
    if (!mapImage && GetDocDialogHooks().MapPicture)
        mapImage = GetDocDialogHooks().MapPicture(document);
    return SaveThemeOrPicture(document, mapImage, *path);
}

// Deleting -----------------------------------------------------------------------------------

namespace {

void RemoveGridTheme(CQNL4Doc& document, CTheme* theme, TreeItemHandle item) {
    // The hook is given the theme pointer, so it has to run while the theme still exists, before
    // the document deletes it.
    if (const auto& removeItems = GetDocDialogHooks().DeleteAreaThemeItems)
        removeItems(document, theme);
    document.DeleteGridTheme(theme);
    RemoveTreeItem(document, item);
}

void RemoveVectorTheme(CQNL4Doc& document, CVectorTheme* theme, TreeItemHandle item) {
    document.DeleteVectorTheme(theme);
    RemoveTreeItem(document, item);
}

void RemoveContour(CQNL4Doc& document, CContourTheme* theme, TreeItemHandle item) {
    document.DeleteContourTheme(theme);
    RemoveTreeItem(document, item);
}

// Takes a theme out of the document and its item out of the tree.
template <class T> using Remover = void (*)(CQNL4Doc& document, T* theme, TreeItemHandle item);

// One theme, after the user's Yes to question (a format of the item's text).
template <class T>
bool DeleteOne(CQNL4Doc& document, T* theme, TreeItemHandle item, const char* question,
               const std::string& itemText, Remover<T> remove) {
    // A null theme returns before any question. The question must hold exactly one %s, which takes
    // the item's text.
    if (!theme || !AskYesNo(Format(question, itemText.c_str())))
        return false;
    HostWaitCursor wait(document.GetHost());
    remove(document, theme, item);
    AfterDelete(document);
    return true;
}

// The question is plain text here, not a format. The pairs are the caller's own list, so removing
// themes from the document does not disturb the loop, and views and windows are refreshed once
// after the last one.
template <class T>
bool DeleteAll(CQNL4Doc& document, const std::vector<std::pair<T*, TreeItemHandle>>& children,
               const char* question, Remover<T> remove) {
    if (children.empty() || !AskYesNo(question))
        return false;
    HostWaitCursor wait(document.GetHost());
    for (const auto& [theme, item] : children)
        remove(document, theme, item);
    AfterDelete(document);
    return true;
}

} // namespace

bool OnDeleteGridTheme(CQNL4Doc& document, CTheme* theme, TreeItemHandle item, const std::string& itemText) {
    return DeleteOne(document, theme, item, "Delete Theme '%s'?", itemText, RemoveGridTheme);
}

bool OnDeleteAllGridThemes(CQNL4Doc& document,
                           const std::vector<std::pair<CTheme*, TreeItemHandle>>& children) {
    return DeleteAll(document, children, "Delete all grid themes?", RemoveGridTheme);
}

bool OnDeleteVectorTheme(CQNL4Doc& document, CVectorTheme* theme, TreeItemHandle item,
                         const std::string& itemText) {
    return DeleteOne(document, theme, item, "Delete Vector Theme '%s'?", itemText, RemoveVectorTheme);
}

bool OnDeleteAllVectorThemes(CQNL4Doc& document,
                             const std::vector<std::pair<CVectorTheme*, TreeItemHandle>>& children) {
    return DeleteAll(document, children, "Delete all vector themes?", RemoveVectorTheme);
}

bool OnDeleteContour(CQNL4Doc& document, CContourTheme* theme, TreeItemHandle item,
                     const std::string& itemText) {
    return DeleteOne(document, theme, item, "Delete Contour: '%s'?", itemText, RemoveContour);
}

bool OnDeleteAllContours(CQNL4Doc& document,
                         const std::vector<std::pair<CContourTheme*, TreeItemHandle>>& children) {
    return DeleteAll(document, children, "Delete all contours?", RemoveContour);
}

bool OnDeleteWindVectorTheme(CQNL4Doc& document, CWindVectorTheme* theme, bool isRunOutput,
                             const std::string& themeName, TreeItemHandle item, const std::string& itemText) {
    if (!theme)
        return false;
    // A run's output is refused before any question is asked, since the run still refers to it.
    if (isRunOutput) {
        GetUi().Message(
            Format("Theme '%s' belongs to a Run and must be deleted via Run properties.", themeName.c_str()));
        return false;
    }
    if (!AskYesNo(Format("Delete Theme '%s'?", itemText.c_str())))
        return false;
    HostWaitCursor wait(document.GetHost());
    // Views, modified flag and legend window follow inside.
    document.DeleteWindVectorThemeAndLegend(theme);
    RemoveTreeItem(document, item);
    return true;
}

bool OnDeleteAllWindVectorThemes(CQNL4Doc& document,
                                 const std::vector<std::pair<CWindVectorTheme*, TreeItemHandle>>& children) {
    if (children.empty() || !AskYesNo("Delete all wind vector themes?"))
        return false;
    HostWaitCursor wait(document.GetHost());
    // AfterDelete is not called, because each DeleteWindVectorThemeAndLegend call refreshes the
    // views and sets the modified flag itself.
    for (const auto& [theme, item] : children) {
        document.DeleteWindVectorThemeAndLegend(theme);
        RemoveTreeItem(document, item);
    }
    return true;
}

// Dialogs and windows ------------------------------------------------------------------------

bool OnThemeProperties(CQNL4Doc& document) {
    CTheme* theme = document.VisibleTheme;
    CThemeLegendData* legend = document.GetVisibleThemeLegend();
    const auto& edit = GetDocDialogHooks().EditLegend;
    if (!theme || !legend || !document.ActiveArea || !edit)
        return false;
    // False from the hook means nothing was accepted, so neither a refresh nor the modified flag
    // follows.
    if (!edit(document, *theme, *legend, *document.ActiveArea))
        return false;
    document.RebuildLegendWindow();
    document.UpdateAllViews(HintLegendChanged);
    document.SetModifiedFlag(true);
    return true;
}

std::string StatisticsCaption(const CTheme& theme) {
    return Format("%s Statistics", theme.Name.c_str());
}

void OnThemeStatistics(CQNL4Doc& document) {
    CTheme* theme = document.VisibleTheme;
    CThemeLegendData* legend = document.GetVisibleThemeLegend();
    const auto& show = GetDocDialogHooks().ShowStatistics;
    // No active area is needed here, unlike in OnThemeProperties; the statistics then get the
    // empty rectangle.
    if (!theme || !legend || !show)
        return;
    // {0, 0, 1, 1} when the area has no rectangle of the theme.
    const CThemeRect rect =
        document.ActiveArea ? document.ActiveArea->GetThemeRect(theme) : CThemeRect::None();
    show(document, *theme, *legend, rect, document.Header.LinearUnit, StatisticsCaption(*theme));
}

void OnViewLegend(CQNL4Doc& document) {
    if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow)
        toggle(document);
}

void OnPointAttributes(CQNL4Doc& document, double x, double y) {
    if (!document.ActiveArea)
        return;
    if (const auto& show = GetDocDialogHooks().ShowPointAttributes)
        show(document, x, y);
}

void On3DWindow(CQNL4Doc& document) {
    if (!document.LandscapeLoaded)
        return;
    if (const auto& show = GetDocDialogHooks().Show3DWindow)
        show(document);
}
