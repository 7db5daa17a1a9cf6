// Grids a run reads as inputs, shown beside its outputs: the ideal landscape of a treatment run
// and the fuelbed and moisture grids of a fire-effects run.
#include "Quenlor6/runs/RasterBandGrid.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "engines/quenlor/Quenlor.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The layer number selects the cells and units read from the engine and is also handed to the
// theme as its layer type.
struct IdealLayer {
    int layer;
    const char* name;
};
// The position here is the slot in idealLandscapeThemes: layer 3 goes to slot 0, layer 7 to slot
// 4. The loop in CreateLandscapeThemes has the count 5 written out and must change with this list.
constexpr IdealLayer IdealLayers[5] = {{3, "Fuel Model"},
                                       {4, "Canopy Cover"},
                                       {5, "Stand Height"},
                                       {6, "Canopy Base Height"},
                                       {7, "Canopy Bulk Density"}};

// The list owns its legends through raw pointers, so the legend is deleted before its entry is
// erased. Null entries are passed over, a theme without a legend changes nothing, and just the
// first match goes.
void DropLegendOf(std::vector<CThemeLegendData*>& legends, const CTheme* theme) {
    auto found = std::find_if(legends.begin(), legends.end(),
                              [theme](CThemeLegendData* l) { return l && l->GetTheme() == theme; });
    if (found != legends.end()) {
        delete *found;
        legends.erase(found);
    }
}

} // namespace

// Takes the slot by reference so that it can null the owner's pointer. The document and the
// analysis area must let go of the theme before it is deleted; an empty slot is left alone.
void CRun::RemoveInputTheme(CTheme*& slot) {
    CTheme* theme = slot;
    if (!theme)
        return;
    RunDocumentLink* link = GetRunDocumentLink();
    // If this theme is the one on show, another takes its place first, or the document would keep
    // pointing at a deleted theme.
    if (link && document && link->GetVisibleTheme(*document) == theme)
        link->SetVisibleTheme(*document, link->GetThemeByType(*document, 3));
    if (link && analysisArea)
        link->RemoveThemeRect(*analysisArea, theme);
    // Its legend goes with it, so no legend outlives the theme it colours.
    DropLegendOf(legends, theme);
    // The slot does not tell which list holds the legend, so both are searched; the one without it
    // stays unchanged.
    DropLegendOf(idealLandscapeLegends, theme);
    delete theme;
    slot = nullptr;
}

// Needs empty slots on entry, because it overwrites the pointers without freeing them;
// DeleteIdealLandscapeThemes empties them. A landscape that does not load, or has no cells, leaves
// the slots as they were.
void CRun::CreateLandscapeThemes() {
    CQuenlor engine;
    engine.SetUseDiskForLCP(0);
    if (engine.SetLandscapeFile(treat.idealLandscapeFile.c_str()) != QUENLOR_OK)
        return;
    const int columns = engine.GetNumCols();
    const int rows = engine.GetNumRows();
    const double south = engine.GetSouth();
    const double west = engine.GetWest();
    const double cellSize = engine.GetCellSize();
    if (rows <= 0 || columns <= 0)
        return;
    RunDocumentLink* link = GetRunDocumentLink();
    // The product is taken in size_t because 50,000 by 50,000 cells would overflow an int. The one
    // buffer is refilled for each layer, row by row: with 200 columns, row 2, column 5 is element
    // 405.
    std::vector<float> values(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int i = 0; i < 5; ++i) {
        const IdealLayer& layer = IdealLayers[i];
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                values[static_cast<size_t>(r) * columns + c] =
                    static_cast<float>(engine.GetLayerValueByCell(layer.layer, r, c));
        auto theme = std::make_unique<CTheme>();
        theme->CreateFromFloatGrid(layer.name, south, west, cellSize, cellSize, rows, columns, -9999.0f,
                                   values.data(), static_cast<int16_t>(engine.GetUnits(layer.layer)),
                                   layer.layer);
        // From here the slot owns the theme, and RemoveInputTheme is what frees it.
        idealLandscapeThemes[i] = theme.release();
        if (link && analysisArea)
            link->AddThemeRect(*analysisArea, idealLandscapeThemes[i]);
    }
    for (CTheme* theme : idealLandscapeThemes)
        idealLandscapeLegends.push_back(NewThemeLegend(theme, nullptr));
}

void CRun::DeleteIdealLandscapeThemes() {
    for (CTheme*& theme : idealLandscapeThemes)
        RemoveInputTheme(theme);
}

void CRun::DeleteStoredGridThemes() {
    for (CTheme*& theme : storedGridThemes)
        RemoveInputTheme(theme);
}

// Replaces the theme in slot. The old one goes first, so an empty file name or a negative band
// leaves the slot empty, and the views are then not refreshed. Band 0 opens as GDAL band 1; the
// largest int is refused because adding 1 would overflow.
void CRun::CreateEffectsGridTheme(CTheme*& slot, const std::string& file, int band, const char* themeName,
                                  int layerType) {
    RemoveInputTheme(slot);
    // Bands are counted from 0 in the project and from 1 by GDAL.
    if (file.empty() || band < 0 || band == std::numeric_limits<int>::max())
        return;
    // A grid that does not open gives a theme of no-data cells, or of no cells at all.
    RasterBandGrid grid;
    // Sizes of a grid that did not load (its cells could not be held, or no band or transform)
    // are not allocated again here.
    const bool loaded = grid.Open(file, band + 1, true) == 1;
    const int64_t rows = loaded ? grid.GetNumRows() : 0;
    const int64_t columns = loaded ? grid.GetNumCols() : 0;
    // The theme takes the grid's cells as they were read: no copy between.
    auto theme = std::make_unique<CTheme>();
    theme->CreateFromFloatGrid(themeName, grid.GetSouth(), grid.GetWest(), grid.GetCellSize(),
                               grid.GetCellSize(), static_cast<int32_t>(rows), static_cast<int32_t>(columns),
                               -9999.0f, grid.Cells(), 0, layerType);
    slot = theme.release();
    RunDocumentLink* link = GetRunDocumentLink();
    if (link && analysisArea)
        link->AddThemeRect(*analysisArea, slot);
    // Must go into one of the two lists RemoveInputTheme searches, or the legend would outlive its
    // theme.
    legends.push_back(NewThemeLegend(slot, nullptr));
    if (link && document)
        link->UpdateAllViews(*document, 0);
}

void CRun::CreateFuelbedTheme() {
    CreateEffectsGridTheme(zelom.fuelbedTheme, zelom.fuelbedFile, zelom.fuelbedBand, "Fuelbed", 44);
}
void CRun::CreateTenHourFmTheme() {
    CreateEffectsGridTheme(zelom.tenHourTheme, zelom.tenHourFile, zelom.tenHourBand, "10 Hour FM", 18);
}
void CRun::CreateThousandHourFmTheme() {
    CreateEffectsGridTheme(zelom.thousandHourTheme, zelom.thousandHourFile, zelom.thousandHourBand,
                           "1000 Hour FM", 27);
}
// Shares layer type 27 with the 1000-hour theme, so the type alone cannot tell the two apart; the
// slot and the name do.
void CRun::CreateDuffFmTheme() {
    CreateEffectsGridTheme(zelom.duffTheme, zelom.duffFile, zelom.duffBand, "Duff FM", 27);
}
// The file name and band stay set, so CreateFuelbedTheme can build the theme again from them.
void CRun::DeleteFuelbedTheme() {
    RemoveInputTheme(zelom.fuelbedTheme);
}
void CRun::DeleteTenHourFmTheme() {
    RemoveInputTheme(zelom.tenHourTheme);
}
void CRun::DeleteThousandHourFmTheme() {
    RemoveInputTheme(zelom.thousandHourTheme);
}
void CRun::DeleteDuffFmTheme() {
    RemoveInputTheme(zelom.duffTheme);
}

void CRun::CreateLimitingShapeTheme() {
    DeleteLimitingShapeTheme();
    RunDocumentLink* link = GetRunDocumentLink();
    if (!zelom.limitingShapefile.empty()) {
        auto theme = std::make_unique<CVectorTheme>();
        const std::string projection =
            link && document ? link->GetLandscapeProjection(*document) : std::string();
        // A shapefile that does not load gives no theme; the setting keeps its name.
        if (theme->LoadShapefile(zelom.limitingShapefile, projection, true)) {
            theme->Name = "Limiting Shape";
            // The run owns the shape while the display is given a plain pointer, which is why
            // DeleteLimitingShapeTheme takes it off the display before freeing it.
            zelom.limitingShapeTheme.reset(theme.release());
            if (link && document)
                link->AddVectorThemeToDisplay(*document, zelom.limitingShapeTheme.get());
        }
    }
    // Reached even when nothing was loaded, since the previous shape has already been removed.
    if (link && document)
        link->UpdateAllViews(*document, 0);
}

// An input with no file name is skipped, not cleared: a theme left from an earlier name stays
// until its own delete method is called.
void CRun::CreateFireEffectsInputThemes() {
    if (!zelom.fuelbedFile.empty())
        CreateFuelbedTheme();
    if (!zelom.limitingShapefile.empty())
        CreateLimitingShapeTheme();
    if (!zelom.tenHourFile.empty())
        CreateTenHourFmTheme();
    if (!zelom.thousandHourFile.empty())
        CreateThousandHourFmTheme();
    if (!zelom.duffFile.empty())
        CreateDuffFmTheme();
}

void CRun::DeleteLimitingShapeTheme() {
    if (!zelom.limitingShapeTheme)
        return;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && document) {
        // Both calls still need a live theme, and ownership stays with the run until the reset
        // below, so that reset has to come last.
        link->DeleteOverlayChildItem(*document, treeItem, zelom.limitingShapeTheme.get());
        link->DeleteVectorTheme(*document, zelom.limitingShapeTheme.get());
    }
    zelom.limitingShapeTheme.reset();
}
