/*
 * Edits a run's spatial inputs through four pages and starts its launch. A page copies the run
 * into its own members when it is created, menu handlers change those members, and StoreToRun
 * copies them back on OK, Apply or Launch. An edit goes through MarkChanged to the sheet, which
 * recomputes the status texts and the launch flag from the pages that exist and from the run for
 * the others. The emissions and consumption pages share one list of output codes, each replacing
 * only its own ranges. SetRun has to come before Create, since creation reads the run.
 */
#include "Quenlor6/runsetup/ZelomSheetRules.h"

#include "Quenlor6/common/EffectsTables.h"
#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runs/SpatialZelomInputs.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <optional>

using platform::Format;

namespace {

const char* const GeoTiffFilter = "GeoTIFF Files (*.tif)|*.tif||";

// File names differ by case on this platform, so a path in other capitals is another file.
bool SamePath(const std::string& a, const std::string& b) {
    return a == b;
}

std::optional<std::string> OpenGeoTiff() {
    platform::FileRequest request;
    request.filter = GeoTiffFilter;
    return platform::GetUi().OpenFile(request);
}

} // namespace

// Lists the bands of a raster and preselects one by its description. The old list is cleared
// before the read, so a file that cannot be read does not keep the bands of the previous one. When
// pick accepts several bands the last one wins: with matches at positions 1 and 3, selection ends
// at 3.
bool BandChoice::Fill(const std::string& path, const std::function<bool(const std::string&)>& pick) {
    Clear();
    std::vector<BandDescription> bands;
    if (!ReadBandDescriptions(bands, path))
        return false;
    for (const BandDescription& b : bands) {
        // The text shows the file's own band number, while selection is the zero-based position in
        // entries; the two must not be mixed.
        entries.push_back(Format("%d - %s", b.band, b.description.c_str()));
        if (pick && pick(b.description))
            selection = static_cast<int>(entries.size()) - 1;
    }
    return true;
}

// Pages.

void ZelomPageRules::Create() {
    if (created)
        return;
    // Set before OnCreate, because the inputs page can call MarkChanged from there, and the sheet
    // then asks which pages exist to decide whose values count.
    created = true;
    OnCreate();
}

// With a sheet, the status and launch flag follow the edit; a page used alone only records that it
// was modified.
void ZelomPageRules::MarkChanged() {
    if (sheet)
        sheet->MarkChanged(*this);
    else
        modified = true;
}

// Inputs page.

void ZelomInputsPageRules::OnCreate() {
    const bool offered = LoadFromRunOfferingLandscape();
    ShowControls();
    // An offered landscape is so far only in the page, not in the run, so it counts as an edit
    // still to be stored.
    if (offered)
        MarkChanged();
}

// Returns true only when the document's landscape was put in as the fuelbed file; the run itself
// is not changed here.
bool ZelomInputsPageRules::LoadFromRunOfferingLandscape() {
    bool offered = false;
    if (run) {
        const SpatialZelomInputs& z = run->zelom;
        runName = run->name;
        fuelbedFile = z.fuelbedFile;
        fuelbedBands.Clear();
        if (!fuelbedFile.empty()) {
            fuelbedBands.Fill(fuelbedFile);
            // The stored band is checked against the bands the file has now. No pick is passed to
            // Fill above, so a band past the end, such as 7 in a file with 5 bands, selects
            // nothing.
            if (z.fuelbedBand >= 0 && z.fuelbedBand < static_cast<int>(fuelbedBands.entries.size()))
                fuelbedBands.selection = z.fuelbedBand;
        }
        fuelbedDefinitionFile = z.fuelbedDefinitionFile;
        limitingShapefile = z.limitingShapefile;
        // Finds the first name that begins with the stored text, so a shortened name still
        // matches; -1 when none does. An empty text begins every name and gives 0.
        auto firstStartingWith = [](const char* const* names, int count, const std::string& text) {
            for (int i = 0; i < count; ++i)
                if (std::string(names[i]).rfind(text, 0) == 0)
                    return i;
            return -1;
        };
        region = firstStartingWith(RegionNames, 4, z.region);
        season = firstStartingWith(SeasonNames, 4, z.season);
        // A stored 130 becomes 100 in the page, and the next store writes the 100 back.
        percentFoliageBranchConsumed = std::clamp(z.percentFoliageBranchConsumed, 0, 100);
        tenHourMoisture = z.tenHourMoisture;
        thousandHourMoisture = z.thousandHourMoisture;
        duffMoisture = z.duffMoisture;
        useConsumptionEquations = z.useConsumptionEquations;
        useLegacyEmissions = z.useLegacyEmissions;

        // A run without a fuelbed raster is offered the landscape when a band of it is FCCS.
        RunDocumentLink* link = GetRunDocumentLink();
        if (fuelbedFile.empty() && link && run->document) {
            const std::string landscape = link->GetLandscapeFile(*run->document);
            std::vector<BandDescription> bands;
            ReadBandDescriptions(bands, landscape);
            fuelbedBands.Clear();
            const bool hasFccs = std::any_of(bands.begin(), bands.end(), [](const BandDescription& b) {
                return b.description.find("FCCS") != std::string::npos;
            });
            if (hasFccs) {
                fuelbedFile = landscape;
                // If several bands mention FCCS, Fill settles on the last of them.
                fuelbedBands.Fill(landscape,
                                  [](const std::string& d) { return d.find("FCCS") != std::string::npos; });
                offered = true;
            }
        }
    }
    consumptionEquationsEnabled = !fuelbedDefinitionFile.empty();
    return offered;
}

void ZelomInputsPageRules::StoreToRun() {
    if (run) {
        // Brings the window's values into the members first, since everything below copies from
        // the members.
        TakeControls();
        SpatialZelomInputs& z = run->zelom;
        run->name = runName;
        // The comparisons have to come before the assignments below; afterwards page and run are
        // equal and no change would be seen.
        const bool fileChanged = !SamePath(fuelbedFile, z.fuelbedFile);
        const int oldBand = z.fuelbedBand;
        const bool limitChanged = !SamePath(limitingShapefile, z.limitingShapefile);
        z.fuelbedFile = fuelbedFile;
        z.fuelbedDefinitionFile = fuelbedDefinitionFile;
        z.limitingShapefile = limitingShapefile;
        z.fuelbedBand = fuelbedBands.selection;
        // The run keeps the name, not the index; an index outside 0 to 3 is stored as an empty
        // text.
        z.region = region >= 0 && region < 4 ? RegionNames[region] : "";
        z.season = season >= 0 && season < 4 ? SeasonNames[season] : "";
        z.percentFoliageBranchConsumed = percentFoliageBranchConsumed;
        z.tenHourMoisture = tenHourMoisture;
        z.thousandHourMoisture = thousandHourMoisture;
        z.duffMoisture = duffMoisture;
        z.useConsumptionEquations = useConsumptionEquations;
        z.useLegacyEmissions = useLegacyEmissions;
        // The theme is remade only for a named file with a chosen band, and then only if the file
        // or band changed or no theme exists yet. Storing an untouched page therefore does not
        // build it again.
        if (!z.fuelbedFile.empty() && z.fuelbedBand >= 0 &&
            (z.fuelbedBand != oldBand || fileChanged || !z.fuelbedTheme))
            run->CreateFuelbedTheme();
        // Clearing the path is a change too, so this call is also made with an empty
        // limitingShapefile.
        if (limitChanged)
            run->CreateLimitingShapeTheme();
    }
    modified = false;
}

// The path is taken even when Fill cannot read its bands. A band is preselected if its description
// contains FCCS anywhere, unlike the moisture rasters, which need the whole description to match.
void ZelomInputsPageRules::TakeFuelbedFile(const std::string& path) {
    fuelbedFile = path;
    fuelbedBands.Fill(path, [](const std::string& d) { return d.find("FCCS") != std::string::npos; });
}

void ZelomInputsPageRules::OnFuelbedMenu(int item) {
    if (item != IdOpenFuelbedFile)
        return;
    const auto path = OpenGeoTiff();
    // A cancelled dialog leaves the page as it was and does not mark it changed.
    if (!path)
        return;
    TakeFuelbedFile(*path);
    ShowControls();
    MarkChanged();
}

void ZelomInputsPageRules::OnFuelbedDefinitionMenu(int item) {
    if (item == IdOpenFuelbedDefinitionFile) {
        platform::FileRequest request;
        request.filter = "CSV Files (*.csv)|*.csv||";
        // A cancelled dialog skips only the change mark; the enabling and ShowControls below still
        // run.
        if (const auto path = platform::GetUi().OpenFile(request)) {
            fuelbedDefinitionFile = *path;
            MarkChanged();
        }
    } else if (item == IdClearFuelbedDefinitionFile) {
        fuelbedDefinitionFile.clear();
        MarkChanged();
    }
    // The tick stays as it was; only whether it can be changed follows the file.
    consumptionEquationsEnabled = !fuelbedDefinitionFile.empty();
    ShowControls();
}

// Cancelling, or an item that is neither open nor clear, returns early, so MarkChanged is reached
// only after the path was assigned or cleared.
void ZelomInputsPageRules::OnLimitingShapefileMenu(int item) {
    if (item == IdOpenLimitingShapefile) {
        platform::FileRequest request;
        request.filter = "Arcview Shapefiles (*.shp)|*.shp||";
        const auto path = platform::GetUi().OpenFile(request);
        if (!path)
            return;
        limitingShapefile = *path;
    } else if (item == IdClearLimitingShapefile) {
        limitingShapefile.clear();
    } else {
        return;
    }
    ShowControls();
    MarkChanged();
}

// Moisture page.

void ZelomMoisturePageRules::OnCreate() {
    FillSources();
    LoadFromRun();
    // Follows LoadFromRun because it reads the duff flag and band just loaded, and precedes
    // ShowControls so that the window shows the result.
    UpdateDuffControls();
    ShowControls();
}

// Collects the moisture themes of other runs in the same analysis area, for the user to save as a
// GeoTIFF and use as input. Vantrel runs, spatial runs and runs without themes are passed over.
void ZelomMoisturePageRules::FillSources() {
    tenHourSources.clear();
    thousandHourSources.clear();
    if (!run || !run->analysisArea)
        return;
    for (CRun* other : run->analysisArea->Runs) {
        if (!other || other->isVantrelRun || other->isSpatialZelomRun || other->themes.empty())
            continue;
        for (CTheme* theme : other->themes) {
            if (!theme)
                continue;
            const std::string text = other->name + " - " + theme->Name;
            // The layer type decides the list, and other types are ignored. An entry's id is the
            // list's base plus its position, so the third ten-hour entry gets FirstTenHourRunEntry
            // + 2; OnMoistureMenu finds the entry again by that id.
            if (theme->LayerType == 18)
                tenHourSources.push_back(
                    {FirstTenHourRunEntry + static_cast<int>(tenHourSources.size()), text, theme});
            else if (theme->LayerType == 27)
                thousandHourSources.push_back(
                    {FirstThousandHourRunEntry + static_cast<int>(thousandHourSources.size()), text, theme});
        }
    }
}

void ZelomMoisturePageRules::LoadFromRun() {
    if (!run)
        return;
    const SpatialZelomInputs& z = run->zelom;
    // Only 0 to 9 are accepted; a stored 12, for example, is loaded as -1.
    precision = z.moisturePrecision >= 0 && z.moisturePrecision <= 9 ? z.moisturePrecision : -1;
    duffFromThousandHour = z.duffFromThousandHour;
    duffTenPercentMinimum = z.duffTenPercentMinimum;
    // Pairs each stored raster with the page members that receive it. The path and list fields are
    // references, so the loop writes straight into the page.
    const struct {
        const std::string& from;
        int band;
        std::string& path;
        BandChoice& list;
    } rasters[] = {{z.tenHourFile, z.tenHourBand, tenHourFile, tenHourBands},
                   {z.thousandHourFile, z.thousandHourBand, thousandHourFile, thousandHourBands},
                   {z.duffFile, z.duffBand, duffFile, duffBands}};
    for (const auto& r : rasters) {
        r.path = r.from;
        r.list.Clear();
        // Without a file there are no bands to choose from, and the stored band number is ignored.
        if (r.path.empty())
            continue;
        r.list.Fill(r.path);
        if (r.band >= 0 && r.band < static_cast<int>(r.list.entries.size()))
            r.list.selection = r.band;
    }
}

// Copies the three rasters and the duff options to the run, then remakes the themes of rasters
// whose file or band changed. A raster cleared in the page is stored as empty, and its theme is
// not remade.
void ZelomMoisturePageRules::StoreToRun() {
    if (run) {
        TakeControls();
        SpatialZelomInputs& z = run->zelom;
        z.moisturePrecision = precision;
        z.duffFromThousandHour = duffFromThousandHour;
        z.duffTenPercentMinimum = duffTenPercentMinimum;
        // The three change flags compare the page with the run's old values and so must be worked
        // out before the assignments that follow.
        const bool tenChanged =
            !SamePath(tenHourFile, z.tenHourFile) || tenHourBands.selection != z.tenHourBand;
        const bool thousandChanged = !SamePath(thousandHourFile, z.thousandHourFile) ||
                                     thousandHourBands.selection != z.thousandHourBand;
        const bool duffChanged = !SamePath(duffFile, z.duffFile) || duffBands.selection != z.duffBand;
        z.tenHourFile = tenHourFile;
        z.thousandHourFile = thousandHourFile;
        z.duffFile = duffFile;
        z.tenHourBand = tenHourBands.selection;
        z.thousandHourBand = thousandHourBands.selection;
        z.duffBand = duffBands.selection;
        if (!z.tenHourFile.empty() && z.tenHourBand >= 0 && tenChanged)
            run->CreateTenHourFmTheme();
        if (!z.thousandHourFile.empty() && z.thousandHourBand >= 0 && thousandChanged)
            run->CreateThousandHourFmTheme();
        if (!z.duffFile.empty() && z.duffBand >= 0 && duffChanged)
            run->CreateDuffFmTheme();
    }
    modified = false;
}

// The three rasters are optional: an empty path is accepted, but a named file needs a chosen band.
bool ZelomMoisturePageRules::IsPageReady() const {
    if (!tenHourFile.empty() && tenHourBands.selection < 0)
        return false;
    if (!thousandHourFile.empty() && thousandHourBands.selection < 0)
        return false;
    return duffFile.empty() || duffBands.selection >= 0;
}

// Uses the saveThemeAsGeoTiff hook when one is set, otherwise the analysis area's own writer. The
// caller takes 0 as success, so -1 here means that there was nowhere to write from.
int ZelomMoisturePageRules::SaveTheme(CTheme* theme, const std::string& path) {
    if (saveThemeAsGeoTiff)
        return saveThemeAsGeoTiff(theme, path);
    if (!run || !run->analysisArea)
        return -1;
    return run->analysisArea->SaveThemeAsGeoTiff(theme, path);
}

// Serves both moisture menus. The references below choose the ten-hour or thousand-hour members
// once, and the rest of the code is the same for both. An item is the open command, the clear
// command or the id of a finished run's theme.
void ZelomMoisturePageRules::OnMoistureMenu(int item, bool tenHour) {
    std::string& path = tenHour ? tenHourFile : thousandHourFile;
    BandChoice& list = tenHour ? tenHourBands : thousandHourBands;
    const std::vector<FinishedRunEntry>& sources = tenHour ? tenHourSources : thousandHourSources;
    const int openId = tenHour ? IdOpenTenHourFile : IdOpenThousandHourFile;
    const int clearId = tenHour ? IdClearTenHourFile : IdClearThousandHourFile;
    const std::string names[2] = {tenHour ? "10 Hour Fuel Moisture" : "1000 Hour Fuel Moisture",
                                  tenHour ? "10hr Fuel Moisture" : "1000hr Fuel Moisture"};
    // The whole description must equal one of the two spellings, so "10hr Fuel Moisture" is picked
    // but "10hr Fuel Moisture (percent)" is not.
    auto pick = [&](const std::string& d) { return d == names[0] || d == names[1]; };
    if (item == openId) {
        const auto chosen = OpenGeoTiff();
        if (!chosen)
            return;
        path = *chosen;
        list.Fill(path, pick);
    } else if (item == clearId) {
        path.clear();
        list.Clear();
    } else {
        const auto found = std::find_if(sources.begin(), sources.end(),
                                        [item](const FinishedRunEntry& e) { return e.id == item; });
        // An id that is not in the list changes nothing and leaves the page unmarked.
        if (found == sources.end())
            return;
        platform::FileRequest request;
        request.title =
            tenHour ? "Save 10 Hour Fuel Moisture as GeoTIFF" : "Save 1000 Hour Fuel Moisture as GeoTIFF";
        request.filter = GeoTiffFilter;
        request.defaultExt = "tif";
        request.overwritePrompt = true;
        const auto target = platform::GetUi().SaveFile(request);
        if (!target)
            return;
        // A raster that was not written is not taken: the engine would find nothing there.
        if (SaveTheme(found->theme, *target) != 0)
            return;
        // The new GeoTIFF is now treated like any file the user opened, with its band looked for
        // in the same way.
        path = *target;
        list.Fill(path, pick);
    }
    ShowControls();
    MarkChanged();
}

void ZelomMoisturePageRules::OnTenHourMenu(int item) {
    OnMoistureMenu(item, true);
}

void ZelomMoisturePageRules::OnThousandHourMenu(int item) {
    OnMoistureMenu(item, false);
}

void ZelomMoisturePageRules::OnDuffMenu(int item) {
    if (item == IdOpenDuffFile) {
        if (const auto chosen = OpenGeoTiff()) {
            duffFile = *chosen;
            duffBands.Fill(duffFile, [](const std::string& d) { return d == "Duff Fuel Moisture"; });
            MarkChanged();
        }
    } else if (item == IdClearDuffFile) {
        duffFile.clear();
        duffBands.Clear();
        MarkChanged();
    }
    // Needed after either command, because choosing or clearing a band decides whether the duff
    // check box can be used.
    UpdateDuffControls();
    ShowControls();
}

// Keeps the two sources of duff moisture apart: taking it from the thousand-hour value disables
// the duff controls, and a selected duff band disables the check box.
void ZelomMoisturePageRules::UpdateDuffControls() {
    duffControlsEnabled = !duffFromThousandHour;
    duffCheckEnabled = duffBands.selection < 0;
}

void ZelomMoisturePageRules::OnDuffChanged() {
    MarkChanged();
    UpdateDuffControls();
    ShowControls();
}

// Output grids.

namespace {

// The size and headings of one output grid. Column 0 holds the row titles, so a grid of 4 columns
// has 3 that can be ticked.
struct GridShape {
    int columns;
    int rows;
    const char* headings[5];
};

// Indexed by the value of ZelomGridKind, so the entries must stay in the order of that enum.
// Unused headings are null and are never read, because Heading stops at the grid's column count.
const GridShape Shapes[3] = {{4, 7, {"Variable", "Flaming", "Smoldering", "Total", nullptr}},
                             {3, 7, {"Variable", "Preburn", "Postburn", nullptr, nullptr}},
                             {5, 19, {"Variable", "Preburn", "Postburn", "Consumed", "Percent Reduced"}}};

} // namespace

ZelomOutputGrid::ZelomOutputGrid(ZelomGridKind k) : kind(k) {
    // The title column gets cells as well, which keeps the index at row * Columns() + column. The
    // emissions grid has 28 cells, 21 of them usable.
    cells.assign(static_cast<size_t>(Rows() * Columns()), 0);
}

int ZelomOutputGrid::Rows() const {
    return Shapes[static_cast<int>(kind)].rows;
}

int ZelomOutputGrid::Columns() const {
    return Shapes[static_cast<int>(kind)].columns;
}

std::string ZelomOutputGrid::Heading(int column) const {
    return column >= 0 && column < Columns() ? Shapes[static_cast<int>(kind)].headings[column] : "";
}

std::string ZelomOutputGrid::RowTitle(int row) const {
    if (row < 0 || row >= Rows())
        return {};
    switch (kind) {
    case ZelomGridKind::Emissions:
        return EmissionSpeciesNames[row];
    case ZelomGridKind::Carbon:
        return CarbonPoolNames[row];
    case ZelomGridKind::Consumption:
        return FuelComponentNames[row];
    }
    return {};
}

// Gives the output code of a cell, or -1 for the title column and for positions outside the grid.
// Emissions use 0 to 20, carbon 93 to 106, consumption 21 to 92 and 107 to 110. Carbon row 6,
// column 2 gives 93 + 12 + 1 = 106.
int ZelomOutputGrid::CodeOf(int row, int column) const {
    if (row < 0 || row >= Rows() || column < 1 || column >= Columns())
        return -1;
    switch (kind) {
    case ZelomGridKind::Emissions:
        return 3 * row + column - 1;
    case ZelomGridKind::Carbon:
        return 93 + 2 * row + column - 1;
    case ZelomGridKind::Consumption:
        // The last row cannot follow the formula: row 18, column 1 would give 21 + 72 = 93, which
        // is carbon's first code. It uses 107 to 110 instead. For an ordinary cell, row 2, column
        // 3 gives 21 + 8 + 2 = 31.
        return row < 18 ? 21 + 4 * row + column - 1 : 106 + column;
    }
    return -1;
}

// The inverse of CodeOf; a change to one needs the same change in the other. Consumption code 31
// gives 10 / 4 = row 2 and 10 % 4 + 1 = column 3. For a code of another grid it returns false and
// leaves row and column untouched.
bool ZelomOutputGrid::CellOf(int code, int& row, int& column) const {
    switch (kind) {
    case ZelomGridKind::Emissions:
        if (code < 0 || code > 20)
            return false;
        row = code / 3;
        column = code % 3 + 1;
        return true;
    case ZelomGridKind::Carbon:
        if (code < 93 || code > 106)
            return false;
        row = (code - 93) / 2;
        column = (code - 93) % 2 + 1;
        return true;
    case ZelomGridKind::Consumption:
        if (code >= 21 && code <= 92) {
            row = (code - 21) / 4;
            column = (code - 21) % 4 + 1;
            return true;
        }
        // Code 111 is left out on purpose: it has no cell and belongs to the mineral soil tick of
        // the consumption page.
        if (code >= 107 && code <= 110) {
            row = 18;
            column = code - 106;
            return true;
        }
        return false;
    }
    return false;
}

bool ZelomOutputGrid::Get(int row, int column) const {
    // CodeOf doubles as the bounds check, so cells is not indexed for a position outside the grid;
    // such a position reads as not ticked.
    return CodeOf(row, column) >= 0 && cells[static_cast<size_t>(row * Columns() + column)] != 0;
}

void ZelomOutputGrid::Set(int row, int column, bool ticked) {
    if (CodeOf(row, column) >= 0)
        cells[static_cast<size_t>(row * Columns() + column)] = ticked ? 1 : 0;
}

void ZelomOutputGrid::SetColumn(int column, bool ticked) {
    for (int row = 0; row < Rows(); ++row)
        Set(row, column, ticked);
}

void ZelomOutputGrid::Clear() {
    std::fill(cells.begin(), cells.end(), 0);
}

bool ZelomOutputGrid::AnyTicked() const {
    return std::any_of(cells.begin(), cells.end(), [](char c) { return c != 0; });
}

// Goes row by row and skips the title column, so the codes come out in ascending order in all
// three grids.
std::vector<int> ZelomOutputGrid::TickedCodes() const {
    std::vector<int> codes;
    for (int row = 0; row < Rows(); ++row)
        for (int column = 1; column < Columns(); ++column)
            if (Get(row, column))
                codes.push_back(CodeOf(row, column));
    return codes;
}

// One layout for each kind of grid, kept for the life of the program and shared by every sheet
// that asks for it.
ZelomGridLayout& RememberedGridLayout(ZelomGridKind kind) {
    static ZelomGridLayout layouts[3];
    return layouts[static_cast<int>(kind)];
}

// Output pages.

namespace {

// Makes the grids show exactly the given codes. Codes that belong to none of them are passed over,
// so a page can hand in the run's whole list.
void TickCodes(const std::vector<int>& codes, std::initializer_list<ZelomOutputGrid*> grids) {
    for (ZelomOutputGrid* grid : grids) {
        grid->Clear();
        for (int code : codes) {
            int row = 0, column = 0;
            if (grid->CellOf(code, row, column))
                grid->Set(row, column, true);
        }
    }
}

// Removes the codes of [from, to] ranges, keeping the others in their order.
void RemoveCodes(std::vector<int>& codes, std::initializer_list<std::pair<int, int>> ranges) {
    std::erase_if(codes, [&](int code) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [code](const auto& r) { return code >= r.first && code <= r.second; });
    });
}

// A Select menu: the items of each column come in pairs (select, clear), then the pair for all.
bool ApplySelectItem(ZelomOutputGrid& grid, int item, std::initializer_list<std::pair<int, int>> columnItems,
                     std::pair<int, int> allItems) {
    // The position of a pair gives its column, starting at 1 after the titles. In the emissions
    // menu 33064 is the select item of the second pair and ticks column 2, while 33098 clears all
    // columns.
    int column = 1;
    for (const auto& [select, clear] : columnItems) {
        if (item == select || item == clear) {
            grid.SetColumn(column, item == select);
            return true;
        }
        ++column;
    }
    if (item == allItems.first || item == allItems.second) {
        for (int c = 1; c < grid.Columns(); ++c)
            grid.SetColumn(c, item == allItems.first);
        return true;
    }
    // The callers then leave the page unmarked.
    return false;
}

} // namespace

void ZelomEmissionsPageRules::LoadFromRun() {
    if (!run)
        return;
    statisticsCsv = run->zelom.writeStatisticsCsv;
    warningsLog = run->zelom.writeWarningsLog;
    TickCodes(run->zelom.selectedOutputs, {&emissions, &carbon});
}

void ZelomEmissionsPageRules::StoreToRun() {
    if (run) {
        SpatialZelomInputs& z = run->zelom;
        z.writeStatisticsCsv = statisticsCsv;
        z.writeWarningsLog = warningsLog;
        // Only this page's codes are replaced; those of the consumption page stay. A stored {5,
        // 40, 95} with just emissions code 7 ticked becomes {40, 7}.
        RemoveCodes(z.selectedOutputs, {{0, 20}, {93, 106}});
        for (int code : emissions.TickedCodes())
            z.selectedOutputs.push_back(code);
        for (int code : carbon.TickedCodes())
            z.selectedOutputs.push_back(code);
    }
    modified = false;
}

void ZelomEmissionsPageRules::OnSelectEmissions(int item) {
    if (!ApplySelectItem(emissions, item, {{33061, 33062}, {33064, 33065}, {33067, 33068}}, {33097, 33098}))
        return;
    ShowControls();
    MarkChanged();
}

void ZelomEmissionsPageRules::OnSelectCarbon(int item) {
    if (!ApplySelectItem(carbon, item, {{33071, 33072}, {33073, 33074}}, {33099, 33100}))
        return;
    ShowControls();
    MarkChanged();
}

void ZelomConsumptionPageRules::LoadFromRun() {
    if (!run)
        return;
    const auto& codes = run->zelom.selectedOutputs;
    // The mineral soil tick is code 111 in the shared list and is searched for directly, since
    // TickCodes finds no cell for it.
    mineralSoil = std::find(codes.begin(), codes.end(), 111) != codes.end();
    TickCodes(codes, {&consumption});
}

void ZelomConsumptionPageRules::StoreToRun() {
    if (run) {
        SpatialZelomInputs& z = run->zelom;
        // The second range runs to 111, not 110, so that an old mineral soil code goes too;
        // otherwise clearing the tick would have no effect and keeping it would add a duplicate.
        RemoveCodes(z.selectedOutputs, {{21, 92}, {107, 111}});
        for (int code : consumption.TickedCodes())
            z.selectedOutputs.push_back(code);
        if (mineralSoil)
            z.selectedOutputs.push_back(111);
    }
    modified = false;
}

void ZelomConsumptionPageRules::OnSelectConsumption(int item) {
    if (!ApplySelectItem(consumption, item, {{33076, 33077}, {33079, 33080}, {33082, 33083}, {33085, 33086}},
                         {33095, 33096}))
        return;
    ShowControls();
    MarkChanged();
}

// The sheet.

ZelomSheetRules::ZelomSheetRules() {
    // Gives the pages their way back to this sheet, so that their edits reach its MarkChanged.
    for (int p = 0; p < ZelomSheetPageCount; ++p)
        Page(static_cast<ZelomSheetPage>(p)).SetSheet(this);
}

ZelomPageRules& ZelomSheetRules::Page(ZelomSheetPage page) {
    switch (page) {
    case ZelomSheetPage::Moisture:
        return moisturePage;
    case ZelomSheetPage::Emissions:
        return emissionsPage;
    case ZelomSheetPage::Consumption:
        return consumptionPage;
    case ZelomSheetPage::Inputs:
        break;
    }
    // Inputs leaves the switch to arrive here, which also gives any value outside the enum a valid
    // page.
    return inputsPage;
}

void ZelomSheetRules::SetRun(CRun* runToEdit) {
    run = runToEdit;
    for (int p = 0; p < ZelomSheetPageCount; ++p)
        Page(static_cast<ZelomSheetPage>(p)).SetRun(runToEdit);
}

// The launch flag starts out false as long as the inputs page has not been created, even for a run
// whose stored inputs are complete.
void ZelomSheetRules::InitSheet() {
    outputsOutOfDate = 0;
    UpdateStatus();
    launchEnabled = IsReady();
}

namespace {

// These ranges repeat the ones the two StoreToRun methods remove and must change together with
// them, or the count will differ from what is stored. The two lists cover 0 to 111 without
// overlap.
constexpr std::initializer_list<std::pair<int, int>> EmissionsCodes = {{0, 20}, {93, 106}};
constexpr std::initializer_list<std::pair<int, int>> ConsumptionCodes = {{21, 92}, {107, 111}};

int CountCodes(const std::vector<int>& codes, std::initializer_list<std::pair<int, int>> ranges) {
    return static_cast<int>(std::count_if(codes.begin(), codes.end(), [&](int code) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [code](const auto& r) { return code >= r.first && code <= r.second; });
    }));
}

} // namespace

int ZelomEmissionsPageRules::CountSelected() const {
    return static_cast<int>(emissions.TickedCodes().size() + carbon.TickedCodes().size());
}

int ZelomConsumptionPageRules::CountSelected() const {
    return static_cast<int>(consumption.TickedCodes().size()) + (mineralSoil ? 1 : 0);
}

int ZelomSheetRules::CountSelectedOutputs() const {
    if (!run)
        return 0;
    // A page that exists counts its own ticks; the run answers for a page never shown.
    const std::vector<int>& stored = run->zelom.selectedOutputs;
    // Starts from the stored total and, for each page that exists, swaps its stored codes for its
    // present ticks. With {5, 40, 41} stored and four emissions ticks, the count is 3 + 4 - 1 = 6.
    int count = static_cast<int>(stored.size());
    if (emissionsPage.IsCreated())
        count += emissionsPage.CountSelected() - CountCodes(stored, EmissionsCodes);
    if (consumptionPage.IsCreated())
        count += consumptionPage.CountSelected() - CountCodes(stored, ConsumptionCodes);
    return count;
}

// Names the first thing missing, in the order fuelbed, ten-hour, thousand-hour, duff. It reads the
// run without a test, so callers must check for null first, as UpdateStatus and IsReady do.
std::string ZelomSheetRules::InputsStatus() const {
    const SpatialZelomInputs& z = run->zelom;
    const bool inputsShown = inputsPage.IsCreated();
    const std::string& fuelbedFile = inputsShown ? inputsPage.fuelbedFile : z.fuelbedFile;
    const int fuelbedBand = inputsShown ? inputsPage.fuelbedBands.selection : z.fuelbedBand;
    const bool moistureShown = moisturePage.IsCreated();
    const ZelomMoisturePageRules& m = moisturePage;
    if (fuelbedFile.empty())
        return "Need Fuelbed layer file";
    if (fuelbedBand < 0)
        return "Need Fuelbed layer number";
    // A moisture raster is asked for its band only if a file is named; having no file is no
    // obstacle.
    if (moistureShown ? !m.tenHourFile.empty() && m.tenHourBands.selection < 0
                      : !z.tenHourFile.empty() && z.tenHourBand < 0)
        return "Need 10 Hour FM layer number";
    if (moistureShown ? !m.thousandHourFile.empty() && m.thousandHourBands.selection < 0
                      : !z.thousandHourFile.empty() && z.thousandHourBand < 0)
        return "Need 1000 Hour FM layer number";
    if (moistureShown ? !m.duffFile.empty() && m.duffBands.selection < 0
                      : !z.duffFile.empty() && z.duffBand < 0)
        return "Need Duff FM layer number";
    return "Inputs OK";
}

void ZelomSheetRules::UpdateStatus() {
    if (!run)
        return;
    // What the pages now hold, so the status follows every edit without an Apply.
    status[0] = InputsStatus();
    const int selected = CountSelectedOutputs();
    status[1] = selected == 0 ? "No outputs selected" : Format("%d outputs selected", selected);
    // Having no themes is tested first, so a run that was never launched is not called out of date
    // after an edit.
    status[2] = run->themes.empty() ? "No existing outputs"
                : outputsOutOfDate  ? "Existing outputs out of date"
                                    : "Existing outputs up to date";
}

// Needs the inputs page to exist as well as complete inputs and at least one selected output.
bool ZelomSheetRules::IsReady() const {
    if (!run || !inputsPage.IsCreated() || !inputsPage.IsPageReady())
        return false;
    // Compares with the exact text InputsStatus returns; rewording it there alone would keep the
    // launch disabled for good.
    return InputsStatus() == "Inputs OK" && CountSelectedOutputs() > 0;
}

bool ZelomSheetRules::IsAnyPageModified() const {
    for (const ZelomPageRules* page : std::initializer_list<const ZelomPageRules*>{
             &inputsPage, &moisturePage, &emissionsPage, &consumptionPage})
        if (page->IsModified())
            return true;
    return false;
}

void ZelomSheetRules::MarkChanged(ZelomPageRules& page) {
    page.SetModified(true);
    // Set before UpdateStatus, which reads it for the third status text.
    outputsOutOfDate = 1;
    UpdateStatus();
    launchEnabled = IsReady();
}

void ZelomSheetRules::RefreshDocument() {
    if (!run || !run->document)
        return;
    // A store may have renamed the run, so its tree item is given the name again.
    if (run->treeItem)
        run->document->SetTreeItemText(run->treeItem, run->name);
    run->document->SetModifiedFlag(true);
}

// Stores every created page, modified or not; pages never created leave their part of the run
// alone. Unlike OnApply, it does not refresh the status or the launch flag.
void ZelomSheetRules::OnOK(ZelomLaunchSteps* steps) {
    for (int p = 0; p < ZelomSheetPageCount; ++p) {
        ZelomPageRules& page = Page(static_cast<ZelomSheetPage>(p));
        if (page.IsCreated())
            page.StoreToRun();
    }
    if (steps)
        steps->SaveGridLayouts();
    RefreshDocument();
    if (run && run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
}

void ZelomSheetRules::OnApply(ZelomLaunchSteps* steps) {
    for (int p = 0; p < ZelomSheetPageCount; ++p) {
        ZelomPageRules& page = Page(static_cast<ZelomSheetPage>(p));
        // A page whose TakeControls returns false is skipped and keeps its modified mark, while
        // the other pages are still stored.
        if (page.IsCreated() && page.TakeControls())
            page.StoreToRun();
    }
    if (steps)
        steps->SaveGridLayouts();
    RefreshDocument();
    UpdateStatus();
    if (run && run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    launchEnabled = IsReady();
}

// Stores no page, but does not undo an earlier Apply either; only the grid layouts are saved.
void ZelomSheetRules::OnCancel(ZelomLaunchSteps* steps) {
    if (steps)
        steps->SaveGridLayouts();
}

bool ZelomSheetRules::OnLaunch(ZelomLaunchSteps& steps) {
    // Applying first puts the pages' values into the run, which is what the launch steps are
    // given. The ready test comes after it.
    OnApply(&steps);
    if (!run || !IsReady())
        return false;
    steps.BeginLaunch(*run);
    steps.RunLaunch(*run);
    // Cleared before UpdateStatus, and both follow RunLaunch, so the third status text reflects
    // the run's themes as the launch left them.
    outputsOutOfDate = 0;
    UpdateStatus();
    steps.EndLaunch(*run);
    launchEnabled = IsReady();
    return true;
}
