/*
 * Turns a grid definition and up to eight themes into one landscape file, an .lcp or a GeoTIFF
 * depending on the output name. The header and scale factors are settled first, then the source
 * landscape is opened if a theme asks for it, because its unit codes replace some of those
 * settings. One loop then takes every theme cell by cell from the source, a grid file or a
 * constant, converts it, checks that it fits and gathers its range. The results wait in memory, as
 * themes for an .lcp or as bands for a GeoTIFF, until the user has confirmed the listed
 * attributes. After that the matching writer gets them, and its error text decides the return
 * code.
 */
#include "Quenlor6/landscape/GenerateLcpBuild.h"

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

using platform::Format;

namespace {

// Indexed by theme, then by the units value in the settings. A null entry marks a choice the theme
// does not offer, so aspect has only index 0. For height, base and density, indexes 0 and 1 are
// plain units, while 2 and 3 are the same units already multiplied; the scaling code relies on
// that order.
const char* const unitLists[8][4] = {
    {"Meters", "Feet", nullptr, nullptr},       {"Degrees", "Percent", nullptr, nullptr},
    {"Degrees", nullptr, nullptr, nullptr},     {"Class", nullptr, nullptr, nullptr},
    {"Percent", nullptr, nullptr, nullptr},     {"Meters", "Feet", "Meters*10", "Feet*10"},
    {"Meters", "Feet", "Meters*10", "Feet*10"}, {"kg/m3", "lb/ft3", "kg/m3*100", "lb/ft3*1000"},
};

// Looks at the last three characters only and does not ask for a dot, so "area.LCP" and "arealcp"
// both count. It decides how the source header is read as well as which format is written.
bool EndsWithLcp(const std::string& path) {
    if (path.size() < 3)
        return false;
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "lcp";
}

constexpr double FeetPerMetre = 3.2808;

// A GeoTIFF landscape holds standard units: metres, degrees, tenths of a metre, hundredths of
// kg/m3. Constants are converted like grid values so a constant in feet lands in metres.
double GeoTiffValue(int theme, int units, double v) {
    // No data has to leave before the conversions: the max with 0 further down would turn it into
    // a valid 0.
    if (v == -9999.0)
        return v;
    switch (theme) {
    case 0:
        return units == 1 ? v / FeetPerMetre : v;
    case 1:
        // Percent becomes whole degrees, rounded to nearest: 100 gives atan(1) = 45, and 50 gives
        // 26.57, which is stored as 27.
        return units == 1 ? std::floor(std::atan(v / 100.0) * 180.0 / 3.141592653589793 + 0.5) : v;
    case 5:
    case 6:
        // Feet become metres for both the plain and the times-ten unit; the factor 10 follows only
        // for the plain ones. So 15 feet give 4.572 x 10 = 45.72, which the caller cuts to 45, and
        // 150 in Feet*10 arrives at the same 45.72. Negative heights become 0.
        if (units == 1 || units == 3)
            v /= FeetPerMetre;
        return std::max(v, 0.0) * (units == 0 || units == 1 ? 10.0 : 1.0);
    case 7:
        // The second factor is a tenth of the first because lb/ft3*1000 has to end as kg/m3*100:
        // 12 thousandths give 12 x 1.60185 = 19.2 hundredths.
        if (units == 1)
            v *= 16.0185;
        else if (units == 3)
            v *= 1.60185;
        return std::max(v, 0.0) * (units == 0 || units == 1 ? 100.0 : 1.0);
    default:
        return v;
    }
}

} // namespace

// The starting constants are in the first unit of each list, as units starts at 0: height 15 and
// base 1.0 in metres, density 0.2 in kg/m3, which is stored as 20.
GenerateLcpSettings::GenerateLcpSettings() {
    const double defaults[8] = {0, 0, 0, 1, 50, 15, 1.0, 0.2};
    for (int i = 0; i < 8; ++i)
        themes[i].value = defaults[i];
}

// Gives an empty text for an index outside the table and for a null entry, so the result can go
// straight into a %s.
const char* GenerateLcpUnitText(int theme, int units) {
    if (theme < 0 || theme >= 8 || units < 0 || units >= 4 || !unitLists[theme][units])
        return "";
    return unitLists[theme][units];
}

const char* GenerateLcpGridUnitText(int units) {
    static const char* const texts[3] = {"Meters", "Feet", "Kilometers"};
    return units >= 0 && units < 3 ? texts[units] : "";
}

int BuildLandscape(const GenerateLcpSettings& settings, const std::string& outputPath) {
    platform::Ui& ui = platform::GetUi();
    const GenerateLcpGrid& g = settings.grid;
    const bool crown = settings.includeCrown;
    const int themeCount = crown ? 8 : 5;
    // Only kilometres are rescaled, to metres: a cell of 0.03 becomes 30. Metres and feet pass
    // through unchanged.
    const double distanceFactor = settings.gridUnits == 2 ? 1000.0 : 1.0;
    const int columns = g.columns, rows = g.rows;
    const double cell = g.cellSize * distanceFactor;
    const double west = g.lowerLeftX * distanceFactor, south = g.lowerLeftY * distanceFactor;

    CHeaderData header;
    header.CrownFuelFlag = crown ? CHeaderData::FuelsPresent : CHeaderData::FuelsAbsent;
    header.GroundFuelFlag = CHeaderData::FuelsAbsent;
    header.Latitude = static_cast<int32_t>(std::trunc(g.latitude));
    header.LinearUnit = settings.gridUnits;
    header.CellWidth = header.CellHeight = cell;
    header.Columns = columns;
    header.Rows = rows;
    header.Description = settings.description;
    // Elevation, slope and fuel model take the chosen index as their code. Aspect and cover offer
    // a single unit, so their codes are fixed. Themes read from a source landscape may overwrite
    // some of these codes below.
    header.UnitCodes[0] = static_cast<int16_t>(settings.themes[0].units);
    header.UnitCodes[1] = static_cast<int16_t>(settings.themes[1].units);
    header.UnitCodes[2] = 2;
    header.UnitCodes[3] = static_cast<int16_t>(settings.themes[3].units);
    header.UnitCodes[4] = 1;
    double factors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The header codes of the crown themes run one above the list index, 1 to 4. Plain units get a
    // factor that keeps their decimals in whole-number cells: 1.5 metres are stored as 15, 0.2
    // kg/m3 as 20. Indexes 2 and 3 are already multiplied, so their factor stays 1. Without crown
    // themes no factor is set.
    for (int i = 5; i < 8; ++i) {
        header.UnitCodes[i] = static_cast<int16_t>(settings.themes[i].units);
        if (!crown)
            continue;
        // Heights are stored in tenths, bulk density in hundredths (kg/m3) or thousandths (lb/ft3).
        switch (settings.themes[i].units) {
        case 0:
            header.UnitCodes[i] = 1;
            factors[i] = i == 7 ? 100 : 10;
            break;
        case 1:
            header.UnitCodes[i] = 2;
            factors[i] = i == 7 ? 1000 : 10;
            break;
        case 2:
            header.UnitCodes[i] = 3;
            break;
        case 3:
            header.UnitCodes[i] = 4;
            break;
        default:
            break;
        }
    }

    // Every theme as a grid on the definition: its file's cells or its constant, scaled.
    std::vector<std::unique_ptr<CTheme>> made(8);
    // The projection is filled in order of rank: the grid definition's own text, then the source
    // landscape's, then that of the first loaded grid file that has one. A projection file that
    // can be read replaces whichever was found.
    std::string projection = g.projectionText;
    // Negative counts are taken as 0 before the cast, which would otherwise turn them into huge
    // sizes. The return below then comes before any buffer is sized from them.
    const size_t cellCount =
        static_cast<size_t>(std::max(0, columns)) * static_cast<size_t>(std::max(0, rows));
    if (cellCount == 0) {
        ui.Message("Error, the grid definition has no cells.");
        return -4;
    }
    // Themes taken from the source landscape, read through GDAL for both kinds of source.
    std::unique_ptr<CTheme> fromSource[8];
    int sourceCodes[8] = {};
    std::vector<std::string> droppedLayers;
    bool anyFromSource = false;
    for (int i = 0; i < themeCount; ++i)
        anyFromSource = anyFromSource || settings.themes[i].useSource;
    // Only themes that will be written count here, so a crown theme marked for the source does not
    // open it when crown themes are left out. With an empty source path such a theme falls back to
    // its constant.
    if (anyFromSource && !settings.sourcePath.empty()) {
        const std::string& path = settings.sourcePath;
        CHeaderData source;
        if (EndsWithLcp(path)) {
            std::FILE* file = platform::OpenRegularFile(path, "rb");
            // Read gives 0 on success. The file is closed before the result is tested, so a failed
            // read does not leave it open.
            const bool read = file && source.Read(file) == 0;
            if (file)
                std::fclose(file);
            if (!read) {
                ui.Message(Format("Error opening %s", path.c_str()));
                return -1;
            }
        } else if (source.ReadFromGdal(path) != 0) {
            ui.Message(Format("Error reading Landscape Header from GDAL Datasource for %s", path.c_str()));
            return -2;
        }
        // Drivers must be registered before GDALOpen can recognise the file. The smart pointer
        // closes the dataset on every return from this block.
        GDALAllRegister();
        GDALDatasetUniquePtr data(platform::IsRegularFileToRead(path)
                                      ? static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly))
                                      : nullptr);
        if (!data) {
            ui.Message(Format("Error creating GDAL Datasource for %s", path.c_str()));
            return -3;
        }
        if (projection.empty() && data->GetProjectionRef())
            projection = data->GetProjectionRef();
        // The builder's fixed themes leave out layers the source has: the user hears of it first.
        if (!crown && source.HasCrownFuels())
            droppedLayers.push_back("Stand Height, Canopy Base Height, Canopy Bulk Density");
        if (source.HasGroundFuels())
            droppedLayers.push_back("Duff Loading, Coarse Woody Fuels");
        // Theme i is read from band i + 1, as GDAL counts bands from 1. A source with too few
        // bands for a requested theme ends the build with -1.
        for (int i = 0; i < themeCount; ++i) {
            if (!settings.themes[i].useSource)
                continue;
            if (i >= 5 && !source.HasCrownFuels())
                continue; // no crown bands: the theme is written as its constant
            // Kept apart from the header codes because the GeoTIFF conversion later needs the
            // source's own unit, whatever the user chose in the settings.
            sourceCodes[i] = source.UnitCodes[i];
            fromSource[i] = std::make_unique<CTheme>();
            if (i >= data->GetRasterCount() ||
                fromSource[i]->LoadLandscapeBand(i, source, data->GetRasterBand(i + 1),
                                                 source.UnitCodes[i]) != 1) {
                ui.Message(Format("Error opening %s", path.c_str()));
                return -1;
            }
            // The source's own codes: its cells are copied as they are.
            if (i == 0 || i == 1 || i == 3)
                header.UnitCodes[i] = source.UnitCodes[i];
            // The source's crown cells are already scaled, so the factor set earlier must go back
            // to 1; a stored height of 150 would otherwise become 1500. A theme that was skipped
            // above keeps the code and factor of its constant.
            if (i >= 5) {
                header.UnitCodes[i] = source.UnitCodes[i];
                factors[i] = 1;
            }
        }
    }

    const bool lcp = EndsWithLcp(outputPath);
    // Holds one whole theme at a time and is refilled for the next; a GeoTIFF goes row by row
    // through tiffRow and leaves it empty.
    std::vector<float> cells(lcp ? cellCount : 0);
    std::vector<float> sourceRow(static_cast<size_t>(columns));
    int32_t low[8] = {}, high[8] = {};
    GDALDatasetUniquePtr bands;
    std::vector<int32_t> tiffRow;
    if (!lcp) {
        // The GeoTIFF's bands in standard units, handed to the landscape writer.
        GDALAllRegister();
        // The bands are built in a memory dataset, so the output path stays untouched until the
        // user agrees. There are always eight; without crown themes bands 6 to 8 are filled with
        // -9999.
        GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
        bands.reset(memory ? memory->Create("", columns, rows, 8, GDT_Int32, nullptr) : nullptr);
        if (!bands) {
            ui.Message(Format("Error creating %s", outputPath.c_str()));
            return -5;
        }
        tiffRow.assign(static_cast<size_t>(columns), -9999);
        for (int b = themeCount + 1; b <= 8; ++b)
            bands->GetRasterBand(b)->Fill(-9999);
    }
    for (int i = 0; i < themeCount; ++i) {
        const GenerateLcpTheme& t = settings.themes[i];
        // Taking the grid out of the array lets the reset at the end of the pass free it, rather
        // than holding it until the function returns.
        std::unique_ptr<CTheme> loaded = std::move(fromSource[i]);
        // For a source theme the units come from the source, not the settings. Crown codes are
        // mapped to the already multiplied list entries: a source height of 49 with code 2 becomes
        // index 3, and 49 / 3.2808 = 14.9 is written as 14 tenths of a metre.
        int tiffUnits = t.units;
        if (loaded && i < 2)
            tiffUnits = sourceCodes[i];
        else if (loaded && i >= 5)
            // Tenths of metres (codes 1, 3) or of feet (2, 4); bulk density likewise in hundredths
            // of kg/m3 or thousandths of lb/ft3.
            tiffUnits = sourceCodes[i] == 2 || sourceCodes[i] == 4 ? 3 : 2;
        // A grid file is opened only when the theme is neither a constant nor meant for the
        // source. Whatever remains without a grid, including an empty path, is written as its
        // constant.
        if (!loaded && !t.constant && !t.useSource && !t.gridPath.empty()) {
            loaded = std::make_unique<CTheme>();
            // A grid that does not load stops the build rather than being written as no data.
            if (loaded->LoadGridFile(i, t.gridPath) != 1) {
                ui.Message(Format("Error opening %s", t.gridPath.c_str()));
                return -4;
            }
            header.LayerFiles[i] = t.gridPath;
            if (projection.empty())
                projection = loaded->ProjectionText;
        }
        // Rows are read whole; cells beyond the grid read as its no-data value.
        double lowest = 100000000.0, highest = -9999.0;
        for (int r = 0; r < rows; ++r) {
            if (loaded)
                loaded->ReadRow(r, 0, columns, sourceRow.data());
            for (int c = 0; c < columns; ++c) {
                double v = t.value;
                if (loaded) {
                    const float raw = sourceRow[c];
                    // The grid's own no-data value becomes -9999, the one mark that the scaling,
                    // the range and both outputs look for.
                    v = raw == loaded->NoDataValue ? -9999.0 : raw;
                }
                if (!lcp) {
                    // The GeoTIFF value is worked out from the unscaled v, because GeoTiffValue
                    // does its own multiplying. The range is tested before the cast, as converting
                    // a double that does not fit an int32_t is undefined.
                    const double converted = std::trunc(GeoTiffValue(i, tiffUnits, v));
                    if (converted < -2147483648.0 || converted > 2147483647.0) {
                        ui.Message(Format("The %s value %g does not fit in a landscape file.",
                                          LandscapeLayerNames[i], v));
                        return -4;
                    }
                    tiffRow[c] = static_cast<int32_t>(converted);
                }
                // No data must not be scaled: times 10 it would be -99990, which is no longer no
                // data and does not fit an .lcp cell.
                if (v != -9999.0)
                    v *= factors[i];
                const double stored = std::trunc(v);
                // A value the file cannot hold is refused rather than cut to its low 16 bits.
                if (lcp && (stored < -32768.0 || stored > 32767.0)) {
                    ui.Message(Format("The %s value %g does not fit in a landscape file (-32768 to 32767).",
                                      LandscapeLayerNames[i], v));
                    return -4;
                }
                // For an .lcp the test above has already refused anything outside these limits.
                // For a GeoTIFF the clamp affects only the range shown to the user, not the band
                // value.
                const float kept = static_cast<float>(std::clamp(stored, -32768.0, 32767.0));
                if (lcp)
                    cells[static_cast<size_t>(r) * columns + c] = kept;
                // The range the confirmation lists, as the file's summary finds it.
                if (kept != -9999.0f) {
                    highest = std::max(highest, static_cast<double>(kept));
                    lowest = std::min(lowest, static_cast<double>(kept));
                }
            }
            // The row in tiffRow must be written before the next pass overwrites it.
            if (bands && bands->GetRasterBand(i + 1)->RasterIO(GF_Write, 0, r, columns, 1, tiffRow.data(),
                                                               columns, 1, GDT_Int32, 0, 0) != CE_None) {
                ui.Message(Format("Error creating %s", outputPath.c_str()));
                return -5;
            }
        }
        low[i] = static_cast<int32_t>(lowest);
        high[i] = static_cast<int32_t>(highest);
        loaded.reset();
        // Only the .lcp writer reads the themes back; a GeoTIFF has its bands already.
        if (lcp) {
            made[i] = std::make_unique<CTheme>();
            made[i]->CreateFromFloatGrid(LandscapeLayerNames[i], south, west, cell, cell, rows, columns,
                                         -9999.0f, cells.data(), 0, i);
        }
    }

    std::string text = Format(
        "%s will be created with the following attributes:\n\nLatitude: %ld  Grid Units: %s  "
        "Cell Size: %f Rows: %ld  Columns %ld\nLower Left X: %f  Lower Left Y: %f\nThemes:\n",
        outputPath.c_str(), static_cast<long>(header.Latitude), GenerateLcpGridUnitText(settings.gridUnits),
        cell, static_cast<long>(rows), static_cast<long>(columns), west, south);
    const char* labels[8] = {"Elevation", "Slope", "Aspect", "Fuels", "Cover", "Height", "Base", "Density"};
    // Crown ranges are divided by the factor again so the user sees the chosen unit: a stored 150
    // with factor 10 is listed as 15.0000.
    for (int i = 0; i < themeCount; ++i) {
        const char* units = GenerateLcpUnitText(i, settings.themes[i].units);
        if (i < 5)
            text += Format("\t%s\tRange: %ld - %ld\tUnits: %s\n", labels[i], static_cast<long>(low[i]),
                           static_cast<long>(high[i]), units);
        else
            text += Format("\t%s\tRange: %.4f - %.4f\tUnits: %s\n", labels[i], low[i] / factors[i],
                           high[i] / factors[i], units);
    }
    // The projection is settled before the user is asked, so a refusal creates nothing.
    if (!settings.projectionFile.empty()) {
        // An unreadable or unconvertible projection file gives an empty text, and the projection
        // found earlier stays.
        const std::string fromFile = WktFromPrj(settings.projectionFile);
        if (!fromFile.empty())
            projection = fromFile;
    }
    // Only the GeoTIFF insists on a projection; an .lcp goes on without one.
    if (!lcp && projection.empty()) {
        ui.Message("Error, no projection information.");
        return -6;
    }
    if (!droppedLayers.empty()) {
        std::string names;
        for (const std::string& layers : droppedLayers)
            names += (names.empty() ? "" : ", ") + layers;
        text += "\nNot carried over from the source landscape: " + names + "\n";
    }
    text += "\nProceed with Landscape File creation?";
    // Any answer but Ok ends here with -7, before either writer has been called.
    if (ui.Message(text, "Quenlor6", platform::MsgButtons::OkCancel) != platform::MsgResult::Ok)
        return -7;

    if (!lcp) {
        // The grid as shown: only the .lcp header converts kilometres into metres.
        const double shownCell = g.cellSize;
        // The transform starts at the upper left corner, while the definition holds the lower left
        // one. With a lower edge of 1000 and 100 rows of 30, the top is 4000, and the negative
        // step leads down from there.
        const double transform[6] = {g.lowerLeftX, shownCell, 0, g.lowerLeftY + rows * shownCell, 0,
                                     -shownCell};
        bands->SetGeoTransform(const_cast<double*>(transform));
        GeoTiffLandscapeSource source;
        // A plain pointer: bands keeps ownership and has to outlive the write call.
        source.Landscape = bands.get();
        source.WholeBands = true;
        source.Projection = projection;
        source.RepresentationThematic = true;
        source.CrownBands = crown;
        const std::string error = WriteGeoTiffLandscapeFile(source, outputPath);
        if (!error.empty()) {
            ui.Message(error);
            return -5;
        }
        return 0;
    }
    // The source only points at header and the themes in made, so both must live until the writer
    // returns.
    LcpWriteSource source;
    source.Header = &header;
    for (int i = 0; i < themeCount; ++i)
        source.Themes[i] = made[i].get();
    // The corners are the last cell indexes, not counts: 100 columns by 50 rows give 0, 0, 99, 49.
    source.ReadRect = source.SizeRect = CellRect{0, 0, columns - 1, rows - 1};
    source.West = west;
    source.South = south;
    source.Projection = projection;
    const std::string error = WriteLandscapeLcpFile(source, outputPath);
    if (!error.empty()) {
        ui.Message(error);
        return -5;
    }
    return 0;
}
