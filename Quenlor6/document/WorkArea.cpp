/*
 * Creates analysis areas and keeps what belongs to them: a cell rectangle and a legend per grid
 * theme, the fuel models found, and the runs. CreateAnalysisArea snaps the bounds to the landscape
 * grid, adds rectangles and legends, scans the fuels and then hands the area to the document.
 * Rectangles are found by theme pointer but legends by position, so ThemeLegends must keep the
 * order of the document's GridThemes. Legends are made from header summaries, from another area's
 * legends or from a scan of the cells. Saving clips a theme to the area's bounds and replaces the
 * destination once writing succeeded.
 */
#include "Quenlor6/document/WorkArea.h"

#include "Quenlor6/common/CheckedNumbers.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/runs/FuelModels.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Bounds are multiples of the cell size up to floating noise; such a quotient counts as whole.
double Whole(double k) {
    // A quotient of 3.0000000001 becomes 3, where ceil alone would give 4 and add a cell; 2.99 is
    // too far from a whole number and stays as it is.
    const double r = std::round(k);
    return std::fabs(k - r) < 1e-6 ? r : k;
}

// Outward snapping onto the grid; a bound already on a grid line stays where it is.
double SnapUp(double value, double origin, double cell) {
    // With origin 100 and cell 30, a value of 170 lies 2.33 cells up and snaps to 190.
    return origin + std::ceil(Whole((value - origin) / cell)) * cell;
}
double SnapDown(double value, double origin, double cell) {
    // With the same grid, 170 snaps down to 160.
    return origin + std::floor(Whole((value - origin) / cell)) * cell;
}

// Truncation plus one when the fraction is above zero.
int32_t CeilTowardZero(double k) {
    // 2.25 gives 3, 2 stays 2 and -1.5 gives -1.
    const double t = std::trunc(k);
    return ClampToInt32(k - t > 0 ? t + 1 : t);
}

} // namespace

// The document ------------------------------------------------------------------------------

void CQNL4Doc::CreateAnalysisArea(double north, double east, double south, double west,
                                  const std::string& name) {
    // The unique_ptr owns the area until the end of the method, so the refusal below frees it
    // before the document has seen it.
    auto area = std::make_unique<CQuenlor2WorkArea>();
    area->Document = this;
    area->Name = name;
    const double w0 = Header.WestEdge, e0 = Header.EastEdge, s0 = Header.SouthEdge, n0 = Header.NorthEdge;
    // A header without a usable cell size counts as 1, which keeps the snapping from dividing by
    // zero.
    const double cx = Header.CellWidth > 0 ? Header.CellWidth : 1.0;
    const double cy = Header.CellHeight > 0 ? Header.CellHeight : 1.0;
    // Bounds outside the landscape are pulled to its edge. The inner max keeps the upper limit
    // from falling below the lower one, which std::clamp does not allow.
    area->North = std::clamp(SnapUp(north, s0, cy), s0, std::max(s0, n0));
    area->East = std::clamp(SnapUp(east, w0, cx), w0, std::max(w0, e0));
    area->South = std::clamp(SnapDown(south, s0, cy), s0, std::max(s0, n0));
    area->West = std::clamp(SnapDown(west, w0, cx), w0, std::max(w0, e0));
    // A request wholly outside the landscape ends here too: north of it, both South and North are
    // clamped to the north edge and become equal.
    if (area->South >= area->North || area->West >= area->East) {
        platform::GetUi().Message("Error: Can not create Analysis Area:\nWidth and/or Height < 1 landscape "
                                  "pixel inside Default Landscape.");
        return;
    }
    // The rectangles are computed from the bounds just set and must exist before CheckFuelTypes,
    // which reads the cells inside them.
    for (CTheme* theme : GridThemes)
        area->AddThemeRect(theme);
    if (!LoadingProject) {
        if (LandscapeLoaded && !AnalysisAreas.empty()) {
            // The area deletes its legends itself, so it gets new objects and not the first area's
            // pointers. Copying in sequence keeps the positions in step with GridThemes.
            for (const CThemeLegendData* first : AnalysisAreas.front()->ThemeLegends) {
                auto* legend = new CThemeLegendData;
                legend->SetTheme(first->GetTheme());
                legend->SetUniqueValues(first->IsUniqueValues());
                legend->SetMax(first->GetMax());
                legend->SetMin(first->GetMin());
                legend->SetUnitsIndex(first->GetUnitsIndex());
                legend->SetDecimals(first->GetDecimals());
                for (const CLegendEntry& entry : first->GetClasses())
                    legend->InsertClass(entry);
                area->ThemeLegends.push_back(legend);
            }
        } else {
            // The first area has no other legends to copy and takes its ranges from the landscape
            // header.
            area->BuildLandscapeLegends();
        }
    }
    area->CheckFuelTypes();
    // The pointer is stored before release, so if growing the vector throws, the area is still
    // owned and gets freed.
    AnalysisAreas.push_back(area.get());
    ActiveArea = area.release();
    SetModifiedFlag(true);
    if (!LoadingProject) {
        // A new area opens on its fuel models, and the legend window shows the new area's legend.
        SetVisibleTheme(GetThemeByType(3));
        RebuildLegendWindow();
    }
}

void CQNL4Doc::AddGridTheme(CTheme* theme) {
    // Theme and legend are both appended, so they share the same index. The rectangle is added
    // first because the legend scan looks it up.
    GridThemes.push_back(theme);
    for (CQuenlor2WorkArea* area : AnalysisAreas) {
        area->AddThemeRect(theme);
        area->ThemeLegends.push_back(area->CreateThemeLegendData(theme));
    }
}

// The area ----------------------------------------------------------------------------------

CQuenlor2WorkArea::CQuenlor2WorkArea() {
    // -1 marks an empty slot; CheckFuelTypes resets the arrays in the same way.
    std::fill(std::begin(FuelModels), std::end(FuelModels), -1);
    std::fill(std::begin(GroundFuelModels), std::end(GroundFuelModels), -1);
}

CQuenlor2WorkArea::~CQuenlor2WorkArea() {
    for (CThemeLegendData* legend : ThemeLegends)
        delete legend;
    ThemeLegends.clear();
    // Runs are destroyed directly and not through DeleteRun, so the document gets no notices or
    // redraws from an area that is going away.
    for (CRun* run : Runs)
        DeleteRunObject(run);
    Runs.clear();
    for (CThemeRect* rect : ThemeRects)
        delete rect;
    ThemeRects.clear();
}

void CQuenlor2WorkArea::AddThemeRect(CTheme* theme) {
    auto* rect = new CThemeRect;
    rect->Theme = theme;
    const double cx = theme->CellWidth > 0 ? theme->CellWidth : 1.0;
    const double cy = theme->CellHeight > 0 ? theme->CellHeight : 1.0;
    const int32_t columns = theme->Columns;
    const int32_t rows = theme->Rows;
    // The cap is applied first and then anything below 1 becomes 0, so an area reaching west or
    // north of the theme starts at its first cell.
    auto fix = [](int32_t v, int32_t cap) {
        v = std::min(v, cap);
        return v < 1 ? 0 : v;
    };
    // The first column and row stop at C - 2 and R - 2, so a rectangle always spans two cells.
    rect->firstColumn = fix(ClampToInt32(std::trunc(Whole((West - theme->West) / cx))), columns - 2);
    rect->firstRow = fix(ClampToInt32(std::trunc(Whole((theme->North - North) / cy))), rows - 2);
    // Cells partly covered are included. With cells of 30, a west bound 75 from the theme's edge
    // gives 2.5, so first column 2; an east bound at 165 gives 5.5 - 1 = 4.5, so last column 5. An
    // east bound exactly at 180 also gives 5.
    rect->lastColumn = fix(CeilTowardZero(Whole((East - theme->West) / cx) - 1), columns - 1);
    rect->lastRow = fix(CeilTowardZero(Whole((theme->North - South) / cy) - 1), rows - 1);
    ThemeRects.push_back(rect);
}

CThemeRect CQuenlor2WorkArea::GetThemeRect(const CTheme* theme) const {
    for (const CThemeRect* rect : ThemeRects)
        if (rect->Theme == theme)
            return *rect;
    // The result has a null Theme, which tells it from a real rectangle with the same four
    // numbers.
    return CThemeRect::None();
}

void CQuenlor2WorkArea::RemoveThemeRect(const CTheme* theme) {
    for (auto it = ThemeRects.begin(); it != ThemeRects.end(); ++it) {
        if ((*it)->Theme == theme) {
            delete *it;
            ThemeRects.erase(it);
            return;
        }
    }
}

CThemeRect CQuenlor2WorkArea::FindLandscapeCellRect() const {
    if (!Document || !Document->LandscapeLoaded)
        return CThemeRect::None();
    // The first rectangle on a theme of layer type 0 to 9 stands for the landscape, so themes with
    // other layer types are passed over.
    for (const CThemeRect* rect : ThemeRects)
        if (rect->Theme && rect->Theme->LayerType >= 0 && rect->Theme->LayerType <= 9)
            return *rect;
    return CThemeRect::None();
}

CTheme* CQuenlor2WorkArea::GetThemeByType(int layerType) const {
    return Document ? Document->GetThemeByType(layerType) : nullptr;
}

CThemeLegendData* CQuenlor2WorkArea::GetThemeLegend(const CTheme* theme) const {
    if (!Document)
        return nullptr;
    // Position in GridThemes is position in ThemeLegends. A theme not in GridThemes gives -1 and
    // so no legend; the size check covers an area whose legends are not all made yet.
    const int index = Document->GridThemeIndex(theme);
    if (index < 0 || static_cast<size_t>(index) >= ThemeLegends.size())
        return nullptr;
    return ThemeLegends[static_cast<size_t>(index)];
}

CThemeLegendData* CQuenlor2WorkArea::GetLegendDataByType(int layerType) const {
    return GetThemeLegend(GetThemeByType(layerType));
}

double CQuenlor2WorkArea::GetLegendMinByType(int layerType) const {
    const CThemeLegendData* legend = GetLegendDataByType(layerType);
    return legend ? legend->GetMin() : 0.0;
}

double CQuenlor2WorkArea::GetLegendMaxByType(int layerType) const {
    const CThemeLegendData* legend = GetLegendDataByType(layerType);
    return legend ? legend->GetMax() : 0.0;
}

// Legends -----------------------------------------------------------------------------------

CThemeLegendData* CQuenlor2WorkArea::CreateThemeLegendData(CTheme* theme, const float* values) const {
    const CThemePreference pref = GetDocThemePreference(theme->LayerType);
    // The limit decides between one class per distinct value and a division into ranges. With a
    // limit of 3, the cells 5, 7, 9 and 12 overflow the list at 12, which still counts toward the
    // maximum.
    const size_t limit = static_cast<size_t>(std::clamp(pref.ClassCount, 0, 99));
    const CThemeRect rect = GetThemeRect(theme);
    const float noData = theme->NoDataValue;
    std::vector<float> collected; // the list after its leading no-data entry
    double minimum = 1e8, maximum = -9999;
    bool tooMany = false;
    std::vector<float> row;
    const int32_t first = rect.firstColumn;
    const int32_t count = rect.lastColumn - rect.firstColumn + 1;
    if (count > 0)
        row.resize(static_cast<size_t>(count));
    for (int32_t r = rect.firstRow; r <= rect.lastRow && count > 0; ++r) {
        // Given values hold the theme's whole grid row by row, so a cell is found at r * Columns +
        // col. Cells outside the grid read as no-data and are dropped below.
        if (values) {
            for (int32_t c = 0; c < count; ++c) {
                const int32_t col = first + c;
                const bool inside = r >= 0 && r < theme->Rows && col >= 0 && col < theme->Columns;
                row[static_cast<size_t>(c)] =
                    inside ? values[static_cast<size_t>(r) * theme->Columns + col] : noData;
            }
        } else {
            theme->ReadRow(r, first, count, row.data());
        }
        for (float v : row) {
            // NaN compares unequal to everything, itself included, so the no-data test alone would
            // let it through.
            if (v == noData || std::isnan(v))
                continue;
            // Once the list is full, a value in it lies within minimum and maximum anyway.
            if (!tooMany && std::find(collected.begin(), collected.end(), v) != collected.end())
                continue;
            minimum = std::min(minimum, static_cast<double>(v));
            maximum = std::max(maximum, static_cast<double>(v));
            if (tooMany)
                continue;
            // After the overflow the scan goes on without collecting, because the ranges need the
            // limits of the whole rectangle.
            if (collected.size() < limit)
                collected.push_back(v);
            else
                tooMany = true;
        }
    }
    return NewLegendFromPreference(theme, minimum, maximum, &collected, tooMany, false, 0, 0);
}

CThemeLegendData* CQuenlor2WorkArea::NewLegendFromPreference(CTheme* theme, double minimum, double maximum,
                                                             const std::vector<float>* uniqueValues,
                                                             bool tooMany, bool landscapeDefaults,
                                                             int32_t low, int32_t high) const {
    // Landscape defaults divide low to high, tooMany divides minimum to maximum, and otherwise the
    // distinct values become the classes. In that last case uniqueValues must not be null.
    const CThemePreference pref = GetDocThemePreference(theme->LayerType);
    auto* legend = new CThemeLegendData;
    legend->SetTheme(theme);
    legend->SetMin(minimum);
    legend->SetMax(maximum);
    if (pref.UsePredefinedLegend && !pref.PredefinedLegendName.empty()) {
        // When the named legend is found, it is used as it is and the preference's units, decimals
        // and ramp are not applied; when it is not found, the legend is built from the preference.
        if (const CPredefinedThemeLegend* predefined =
                FindDocPredefinedLegend(theme->LayerType, pref.PredefinedLegendName)) {
            legend->CopyFrom(*predefined);
            return legend;
        }
    }
    // Units and decimals go in before the classes, since GetDisplayValue is handed this legend to
    // convert the class values.
    legend->SetUnitsIndex(static_cast<int16_t>(pref.UnitsIndex));
    legend->SetDecimals(pref.Decimals);
    const int n = std::clamp(pref.ClassCount, 0, MaxPreferenceClasses);
    if (landscapeDefaults) {
        legend->SetUniqueValues(0);
        legend->InsertClass(CLegendEntry(theme->NoDataValue, 0xFFFFFF));
        const float span = static_cast<float>(high - low);
        for (int i = 1; i <= n; ++i) {
            // Classes stand at the upper end of their step: low 0, high 100 and 5 classes give 20,
            // 40, 60, 80 and 100, after the no-data class.
            const float v = static_cast<float>(low) + static_cast<float>(i) * span / static_cast<float>(n);
            legend->InsertClass(CLegendEntry(theme->GetDisplayValue(v, *legend), 0));
        }
    } else if (tooMany) {
        legend->SetUniqueValues(0);
        legend->InsertClass(CLegendEntry(theme->NoDataValue, pref.NoDataColor));
        const float step = static_cast<float>((maximum - minimum) / n);
        for (int i = 1; i <= n; ++i) {
            // The same division on the scanned limits: 10 to 50 in 4 classes gives 20, 30, 40 and
            // 50.
            const float v = static_cast<float>(minimum + static_cast<double>(static_cast<float>(i) * step));
            legend->InsertClass(CLegendEntry(theme->GetDisplayValue(v, *legend), 0));
        }
    } else {
        std::vector<float> sorted = *uniqueValues;
        // The scan collects values in the order the cells come, so they are sorted on a copy
        // before becoming classes.
        std::sort(sorted.begin(), sorted.end());
        legend->InsertClass(CLegendEntry(theme->NoDataValue, pref.NoDataColor));
        legend->SetUniqueValues(1);
        for (float v : sorted)
            legend->InsertClass(CLegendEntry(theme->GetDisplayValue(v, *legend), 0));
    }
    // The classes went in with colour 0 as a placeholder; the ramp is applied once the full set is
    // there.
    legend->ApplyColorRamp(pref.Ramp);
    return legend;
}

void CQuenlor2WorkArea::BuildLandscapeLegends() {
    if (!Document)
        return;
    // One legend is appended per grid theme in GridThemes order, so ThemeLegends must be empty
    // beforehand for the positions to match. A layer type outside the header gets the range 0 to
    // 0.
    for (CTheme* theme : Document->GridThemes) {
        int32_t low = 0, high = 0;
        if (theme->LayerType >= 0 && theme->LayerType < CHeaderData::LayerCount) {
            low = Document->Header.Layers[theme->LayerType].Low;
            high = Document->Header.Layers[theme->LayerType].High;
        }
        ThemeLegends.push_back(NewLegendFromPreference(theme, low, high, nullptr, false, true, low, high));
    }
}

// Fuel models -------------------------------------------------------------------------------

void CQuenlor2WorkArea::CheckFuelTypes() {
    HostWaitCursor wait(Document ? Document->GetHost() : nullptr);
    // Everything is reset first, so the check can be repeated and gives the same lists.
    std::fill(std::begin(FuelModels), std::end(FuelModels), -1);
    std::fill(std::begin(GroundFuelModels), std::end(GroundFuelModels), -1);
    FuelModelCount = 0;
    GroundFuelModelCount = 0;
    FuelTypesValid = true;
    GroundFuelTypesValid = true;
    NeedsCustomFuels = false;
    const CTheme* fuel = GetThemeByType(3);
    if (fuel) {
        const CThemeRect rect = FindLandscapeCellRect();
        // Marking models by number and then walking 1 to 255 yields an ascending list without
        // duplicates. A cell of 101.7 counts as model 101.
        bool present[256] = {};
        const int32_t count = rect.lastColumn - rect.firstColumn + 1;
        std::vector<float> row(static_cast<size_t>(std::max(count, 0)));
        for (int32_t r = rect.firstRow; r <= rect.lastRow && count > 0; ++r) {
            fuel->ReadRow(r, rect.firstColumn, count, row.data());
            for (float v : row) {
                // NaN and huge cells are no fuel model (and must not reach an int conversion).
                if (v >= 1.0f && v < 256.0f)
                    present[static_cast<int>(v)] = true;
            }
        }
        for (int model = 1; model <= 255; ++model) {
            if (!present[model])
                continue;
            FuelModels[FuelModelCount++] = model;
            // An undefined model from 90 to 99 does not call for custom fuels; an undefined one
            // outside that range does.
            if (IsUndefinedFuelModel(model) && (model < 90 || model > 99))
                NeedsCustomFuels = true;
        }
    }
    if (Document) {
        const LayerSummary& woody = Document->Header.Layers[9];
        if (woody.ValueCount > 0) {
            // Entries 0 to c are copied, so a ValueCount of 5 takes six values, and the cap of 99
            // takes 100.
            const int32_t c = std::min(woody.ValueCount, 99);
            std::copy(woody.Values, woody.Values + c + 1, GroundFuelModels);
            std::sort(GroundFuelModels, GroundFuelModels + c + 1);
            GroundFuelModelCount = c + 1;
        }
    }
}

// Runs --------------------------------------------------------------------------------------

void CQuenlor2WorkArea::DeleteRun(CRun* run) {
    // The pointer is looked up before it is used, so a run that does not belong to this area is
    // ignored and not deleted.
    auto it = std::find(Runs.begin(), Runs.end(), run);
    if (it == Runs.end())
        return;
    // Whatever area is active, a visible output of the run must not outlive it.
    if (Document)
        Document->OnRunDeleting(run);
    // The run leaves the list before it is destroyed, so the view updates that follow do not meet
    // a deleted run in Runs.
    Runs.erase(it);
    DeleteRunObject(run);
    if (Document) {
        Document->UpdateAllViews(HintListsChanged);
        Document->SetModifiedFlag(true);
        Document->RebuildLegendWindow();
    }
}

// Clipped writers ---------------------------------------------------------------------------

int CQuenlor2WorkArea::SaveThemeAsAsciiGrid(CTheme* theme, const std::string& path) {
    return SaveClipped(theme, path, true);
}

int CQuenlor2WorkArea::SaveThemeAsGeoTiff(CTheme* theme, const std::string& path) {
    return SaveClipped(theme, path, false);
}

int CQuenlor2WorkArea::SaveClipped(CTheme* theme, const std::string& path, bool ascii) {
    auto& ui = platform::GetUi();
    const char* createError = ascii ? "Unable to create mem dataset." : "Unable to create GeoTIFF.";
    // A write that failed says which file and why, in the one message.
    auto notWritten = [&ui, &path]() {
        ui.Message(platform::NotWrittenText(path, platform::WriteFailureReason(path, errno)));
    };
    if (!theme) {
        ui.Message(createError);
        return -1;
    }
    const double cx = theme->CellWidth, cy = theme->CellHeight;
    const double tn = theme->North, te = theme->East, ts = theme->South, tw = theme->West;
    const double half = 0.5 * cx;
    // Last row and column are exclusive here, unlike in CThemeRect. An edge within the half-cell
    // tolerance, or an area reaching past the theme, cuts nothing. Rows partly covered stay: with
    // cells of 30, an area ending 75 above the theme's south edge drops 2 rows, so 100 becomes 98.
    int32_t lastRow = theme->Rows;
    if (ts != South && South - ts > half)
        lastRow -=
            ClampToInt32(std::trunc(Whole((South - ts) / cy)), 0, std::numeric_limits<int32_t>::max() / 2);
    int32_t firstRow = 0;
    if (tn != North && tn - North > half)
        firstRow =
            ClampToInt32(std::trunc(Whole((tn - North) / cy)), 0, std::numeric_limits<int32_t>::max() / 2);
    int32_t lastColumn = theme->Columns;
    if (te != East && te - East > half)
        lastColumn -=
            ClampToInt32(std::trunc(Whole((te - East) / cx)), 0, std::numeric_limits<int32_t>::max() / 2);
    int32_t firstColumn = 0;
    if (tw != West && West - tw > half)
        firstColumn =
            ClampToInt32(std::trunc(Whole((West - tw) / cx)), 0, std::numeric_limits<int32_t>::max() / 2);
    const int width = lastColumn - firstColumn;
    const int height = lastRow - firstRow;
    // An area that does not overlap the theme leaves no cells, and the save stops before a file is
    // touched.
    if (width <= 0 || height <= 0) {
        ui.Message(createError);
        return -1;
    }

    // Display units of the theme's own legend in this area (a run output's legend for run grids).
    const CThemeLegendData* legend = GetThemeLegend(theme);
    // The area's own legend comes first, then the first run that has one for this theme, and last
    // the legend of the visible theme. Without a legend the raw cell values are written.
    for (size_t i = 0; !legend && i < Runs.size(); ++i)
        legend = FindRunLegend(Runs[i], theme);
    if (!legend && Document)
        legend = Document->GetVisibleThemeLegend();

    HostWaitCursor wait(Document ? Document->GetHost() : nullptr);
    GDALDriver* driver = nullptr;
    if (ascii) {
        // GDAL's ASCII grid driver can only copy an existing dataset, so the grid is built in
        // memory first and copied to the file at the end.
        driver = GetGDALDriverManager()->GetDriverByName("MEM");
        if (!driver) {
            ui.Message(createError);
            return -1;
        }
    } else {
        // PAM is what lets GDAL keep metadata the main file cannot hold in an .aux.xml beside it.
        // The option is set for the whole process and is not put back.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
        driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        if (!driver) {
            ui.Message("Unable to create GTiff driver");
            return -1;
        }
    }
    // The grid and its side files (.prj of an ASCII grid, .aux.xml) are made beside the old ones
    // and replace them together once every write succeeded; a failed save leaves the old ones.
    platform::FileSetReplacement files(platform::GetFolder(path));
    const std::string newPath = files.TempPathFor(path);
    // The returned names are not needed, because GDAL names the side files after the main file
    // itself.
    files.TempPathFor(path + ".aux.xml");
    if (ascii)
        files.TempPathFor(platform::ReplaceExtension(path, ".prj"));
    if (newPath.empty()) {
        notWritten();
        return -1;
    }
    char** options = nullptr;
    if (!ascii) {
        options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
        options = CSLSetNameValue(options, "PROFILE", "GeoTIFF");
    }
    std::unique_ptr<GDALDataset> dataset(
        driver->Create(ascii ? "dummy.asc" : newPath.c_str(), width, height, 1, GDT_Float32, options));
    CSLDestroy(options);
    if (!dataset) {
        // The ASCII grid is first made in memory: only the GeoTIFF is a file here.
        if (ascii)
            ui.Message(createError);
        else
            notWritten();
        return -1;
    }
    // The window's own north edge and the cell height keep non-square cells where they are.
    double transform[6] = {tw + firstColumn * cx, cx, 0, tn - firstRow * cy, 0, -cy};
    dataset->SetGeoTransform(transform);
    if (Document && Document->HasProjection())
        dataset->SetProjection(Document->Projection.c_str());
    GDALRasterBand* band = dataset->GetRasterBand(1);
    std::vector<float> row(static_cast<size_t>(width));
    for (int r = 0; r < height; ++r) {
        theme->ReadRow(firstRow + r, firstColumn, width, row.data());
        if (legend)
            for (float& v : row)
                v = theme->GetDisplayValue(v, *legend);
        if (band->RasterIO(GF_Write, 0, r, width, 1, row.data(), width, 1, GDT_Float32, 0, 0) != CE_None) {
            // The dataset is closed before Abandon, so the temporary file is no longer open when
            // it is given up.
            dataset.reset();
            files.Abandon();
            notWritten();
            return -1;
        }
    }
    // Both formats share this step, which runs after the cells are written and before the file is
    // finished. Units come from the same legend that converted the cells, so label and values
    // agree.
    auto describe = [&](GDALDataset& ds) {
        ds.SetDescription(newPath.c_str());
        GDALRasterBand* b = ds.GetRasterBand(1);
        b->SetDescription(theme->Name.c_str());
        const std::string units = legend ? legend->GetUnitsName() : std::string();
        b->SetUnitType(units.c_str());
        b->SetMetadataItem("UnitOfMeasure", units.c_str());
        const bool thematic = IsThematicLayer(theme->LayerType, legend && legend->IsUniqueValues());
        b->SetMetadataItem("RepresentationType", thematic ? "THEMATIC" : "ATHEMATIC");
        b->SetNoDataValue(theme->NoDataValue);
    };
    if (!ascii) {
        describe(*dataset);
        // GDAL may write buffered data as late as the close, so a full disk can show up there. The
        // error state is cleared first, the close is then judged by the last error, and the old
        // file is replaced after that.
        CPLErrorReset();
        dataset.reset();
        if (CPLGetLastErrorType() == CE_Failure || !files.Commit()) {
            notWritten();
            return -1;
        }
        return 0;
    }
    // The description goes onto the memory dataset before CreateCopy, which takes the metadata
    // over from its source.
    describe(*dataset);
    GDALDriver* asciiDriver = GetGDALDriverManager()->GetDriverByName("AAIGrid");
    if (!asciiDriver) {
        ui.Message("Unable to create AAIGrid driver");
        return -1;
    }
    std::unique_ptr<GDALDataset> copy(
        asciiDriver->CreateCopy(newPath.c_str(), dataset.get(), TRUE, nullptr, nullptr, nullptr));
    if (!copy) {
        notWritten();
        return -1;
    }
    // The copy is closed and checked in the same way, so the grid and its side files are committed
    // after GDAL has let go of them.
    CPLErrorReset();
    copy.reset();
    if (CPLGetLastErrorType() == CE_Failure || !files.Commit()) {
        notWritten();
        return -1;
    }
    return 0;
}
