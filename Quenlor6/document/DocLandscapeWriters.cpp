// The document's landscape writers (.lcp and GeoTIFF) for the active analysis area, and the
// reload of the editable landscape themes.

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ThemeRect.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/Ui.h"

#include <cctype>
#include <gdal_priv.h>
#include <memory>
#include <vector>

namespace {

using DatasetPtr = GDALDatasetUniquePtr;

// The returned pointer owns the dataset and closes it at the end of its scope; callers test it for
// null before use.
DatasetPtr OpenLandscapeReadOnly(const std::string& path) {
    return DatasetPtr(quenlor::OpenRasterWith(path, quenlor::LandscapeDrivers));
}

constexpr const char* NoProjectionText = "Error. No projection information associated with the landscape.\n"
                                         "Quenlor looks for a projection file when it opens the landscape.\n"
                                         "The projection file should have the same name as the lcp file,\n"
                                         "with a file extension of \".prj\" and should reside in the same\n"
                                         "directory as the lcp file.";

} // namespace

// Fills two rectangles for the writers from the active area. Both start as the "none" rectangle
// and keep that value when there is no active area or no matching theme, so a caller gets a
// defined result in every case.
void CQNL4Doc::GetLandscapeWindow(CellRect& readRect, CellRect& sizeRect) const {
    const CellRect none = CThemeRect::None();
    readRect = sizeRect = none;
    if (!ActiveArea)
        return;
    // The first rectangle whose theme has a layer type from 0 to 9 decides; later ones are not
    // compared with it.
    if (LandscapeLoaded)
        for (const CThemeRect* rect : ActiveArea->ThemeRects)
            if (rect && rect->Theme && rect->Theme->LayerType >= 0 && rect->Theme->LayerType <= 9) {
                readRect = *rect;
                break;
            }
    const CTheme* fuel = nullptr;
    // The size comes from the document's first grid theme of layer type 3. The area's rectangle
    // must point to that same theme object; another theme of type 3 in the area does not match.
    for (const CTheme* theme : GridThemes)
        if (theme && theme->LayerType == 3) {
            fuel = theme;
            break;
        }
    for (const CThemeRect* rect : ActiveArea->ThemeRects)
        if (fuel && rect && rect->Theme == fuel) {
            sizeRect = *rect;
            break;
        }
}

// Gathers the header, themes, window and corner into one source record for the writer. The record
// only points to the header and the themes, so they must stay alive during the call. The writer
// answers with an error text, and an empty one means success.
bool CQNL4Doc::WriteLandscapeLcp(const std::string& path) {
    // The engine is handed the landscape as the run set-up does; nothing of it is used here.
    { auto engine = MakeQuenlorEngine(LandscapeFile); }
    LcpWriteSource source;
    source.Header = &Header;
    for (int i = 0; i < CHeaderData::LayerCount; ++i)
        source.Themes[i] = LandscapeThemes[i];
    GetLandscapeWindow(source.ReadRect, source.SizeRect);
    // This format is given the west and south edges, while the GeoTIFF path below passes west and
    // north.
    if (ActiveArea) {
        source.West = ActiveArea->West;
        source.South = ActiveArea->South;
    }
    source.Projection = Projection;
    const std::string error = WriteLandscapeLcpFile(source, path);
    if (!error.empty()) {
        platform::GetUi().Message(error);
        return false;
    }
    return true;
}

namespace {

// Shared body of CreateGeoTiffLandscape and SaveGeoTiffLandscape, which differ only in fromThemes;
// it sets both UseThemes and RepresentationThematic. The projection is checked first, so a
// landscape without one is refused before its file is opened.
bool WriteGeoTiff(CQNL4Doc& doc, const std::string& path, bool fromThemes) {
    if (!doc.HasProjection()) {
        platform::GetUi().Message(NoProjectionText);
        return false;
    }
    DatasetPtr landscape = OpenLandscapeReadOnly(doc.LandscapeFile);
    if (!landscape) {
        platform::GetUi().Message("Failure opening source landscape file\n");
        return false;
    }
    GeoTiffLandscapeSource source;
    // A borrowed pointer: the local landscape variable keeps ownership and must outlive the write
    // call below, which still uses the open dataset.
    source.Landscape = landscape.get();
    source.UseThemes = fromThemes;
    source.RepresentationThematic = fromThemes;
    for (int i = 0; i < 8; ++i)
        source.Themes[i] = doc.LandscapeThemes[i];
    source.AspectHeld = doc.Header.UnitCodes[2] == 0 || doc.Header.UnitCodes[2] == 1;
    // Cover code 0 is the case in which opening the landscape turned classes into percent, as
    // ReloadLandscape repeats below.
    source.CoverHeld = doc.Header.UnitCodes[4] == 0;
    doc.GetLandscapeWindow(source.ReadRect, source.SizeRect);
    if (doc.ActiveArea) {
        source.West = doc.ActiveArea->West;
        source.North = doc.ActiveArea->North;
    }
    // HasProjection asked the document, but the text that is written comes from the opened
    // landscape file.
    source.Projection = landscape->GetProjectionRef();
    const std::string error = WriteGeoTiffLandscapeFile(source, path);
    if (!error.empty()) {
        platform::GetUi().Message(error);
        return false;
    }
    return true;
}

} // namespace

bool CQNL4Doc::CreateGeoTiffLandscape(const std::string& path) {
    return WriteGeoTiff(*this, path, false);
}

bool CQNL4Doc::SaveGeoTiffLandscape(const std::string& path) {
    return WriteGeoTiff(*this, path, true);
}

// Reads the editable bands again from the landscape file into the existing theme objects, so
// pointers to those themes stay valid. If an .lcp file cannot be opened, the themes keep their
// present cells.
void CQNL4Doc::ReloadLandscape() {
    const size_t dot = LandscapeFile.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : LandscapeFile.substr(dot);
    // Lower-casing makes ".LCP" count as ".lcp"; a path without a dot has an empty extension and
    // takes the GeoTIFF branch. The cast to unsigned char is needed because std::tolower is
    // undefined for negative values.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".lcp") {
        ReloadGeoTiffLandscapeBands();
    } else if (DatasetPtr dataset = OpenLandscapeReadOnly(LandscapeFile)) {
        // These are GDAL band numbers, which start at 1, while LandscapeThemes starts at 0: band 4
        // refills LandscapeThemes[3]. Bands 6 to 8 join only when the header reports crown fuels.
        std::vector<int> positions = {4, 5};
        if (Header.HasCrownFuels())
            positions.insert(positions.end(), {6, 7, 8});
        for (int position : positions) {
            CTheme* theme = LandscapeThemes[position - 1];
            // A missing theme or a file with fewer bands skips that position and the others are
            // still reloaded.
            if (!theme || position > dataset->GetRasterCount())
                continue;
            theme->ReloadFromBand(dataset->GetRasterBand(position));
            // Opening turned cover classes into percent; the reload does the same.
            if (position == 5 && Header.UnitCodes[4] == 0)
                for (int32_t r = 0; r < theme->Rows; ++r)
                    for (int32_t c = 0; c < theme->Columns; ++c)
                        theme->SetCellValue(r, c, theme->ConvertUnits(theme->GetCellValue(c, r), 0, 1));
        }
    }
    UpdateAllViews(0);
}

// Collects the run's themes as bands, each paired with its legend, and writes them with the
// document's projection.
bool CQNL4Doc::WriteRunOutputsGeoTiff(const CRun& run, const std::string& path) {
    // Finds a legend by comparing theme pointers. A theme without one still becomes a band, with a
    // null legend.
    auto legendOf = [&](const CTheme* theme) -> const CThemeLegendData* {
        for (const CThemeLegendData* legend : run.legends)
            if (legend && legend->GetTheme() == theme)
                return legend;
        return nullptr;
    };
    std::vector<ThemeBand> bands;
    // Inputs go in before the outputs, so the position of the first output depends on how many
    // inputs are present: with three of the four set, it is the fourth entry.
    if (run.isSpatialZelomRun)
        for (const CTheme* input : {run.zelom.fuelbedTheme, run.zelom.tenHourTheme,
                                    run.zelom.thousandHourTheme, run.zelom.duffTheme})
            if (input)
                bands.push_back({input, legendOf(input)});
    // Tests the outputs and not the collected bands, so a run that has only inputs is refused.
    if (run.themes.empty()) {
        platform::GetUi().Message("No output raster themes");
        return false;
    }
    for (const CTheme* theme : run.themes)
        if (theme)
            bands.push_back({theme, legendOf(theme)});
    const std::string error = WriteThemeBandsGeoTiff(bands, Projection, path);
    if (!error.empty()) {
        platform::GetUi().Message(error);
        return false;
    }
    return true;
}
