// Writers of the .lcp and GeoTIFF landscapes and the band conversions into standard units.

#include "Quenlor6/landscape/LandscapeWriters.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/PamFile.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cstdio>
#include <cstring>
#include <gdal_priv.h>
#include <vector>

namespace {

// Fits both the 16-bit cells of the .lcp and the 32-bit bands of the GeoTIFF, so one marker serves
// both.
constexpr int32_t NoData = -9999;
constexpr double FeetToMetres = 0.3048780487804878; // 1 / 3.28, as the landscape files use
constexpr double GramsPerCubicCentimetreTimes = 1601.846;
constexpr double PoundsPerCubicFootTimes = 0.1601846;

// A failed write's text followed by the file and the system's reason.
std::string WithReason(const std::string& text, const std::string& path) {
    // errno is read when this runs, so a call between the failure and this one can replace the
    // reason shown.
    return text + "\n" + platform::NotWrittenText(path, platform::WriteFailureReason(path, errno));
}

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN becomes NoData, and values beyond the
// int32_t range stop at its ends, because casting them directly would be undefined.
int32_t Truncate(double v) {
    if (!(v == v))
        return NoData;
    v = std::trunc(v);
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Saturates instead of wrapping: 40000 is stored as 32767, where a plain cast would typically give
// -25536. NoData lies inside the range and passes unchanged, and NaN arrives as NoData.
int16_t TruncateShort(double v) {
    return static_cast<int16_t>(std::clamp<int32_t>(Truncate(v), -32768, 32767));
}

// Treats the literal text ["null"] like an empty projection, so that no .prj is written from it.
bool IsNullProjection(const std::string& projection) {
    return projection.empty() || projection == "[\"null\"]";
}

// The band loader's conversion of the other aspect conventions into azimuth degrees.
double AspectAzimuth(double v, int code) {
    // One shared theme supplies the conversion and is built on first use. Its layer type 2 stands
    // for aspect, and the target code 2 below is azimuth degrees.
    static const CTheme& converter = []() -> const CTheme& {
        static CTheme theme;
        theme.LayerType = 2;
        return theme;
    }();
    return converter.ConvertUnits(static_cast<float>(v), code, 2);
}

} // namespace

// Collects the distinct cell values of the window along with their range. The values array must
// hold 100 entries: NoData in slot 0 and up to 99 others. A 100th distinct value sets count to -1
// and leaves the array as the caller filled it, while high and low still cover the whole window. A
// window holding nothing but NoData gives high -9999, low 100000000 and count 0.
void BuildLcpThemeSummary(const CTheme& theme, int32_t& high, int32_t& low, int32_t& count,
                          int32_t values[100], float scale, const CellRect* window) {
    CellRect rect{0, 0, theme.Columns - 1, theme.Rows - 1};
    if (window)
        rect = *window;
    std::vector<double> list{-9999.0};
    double lowest = 100000000.0, highest = -9999.0;
    bool overflow = false;
    // Last columns and rows are inclusive, hence the plus one. An empty or reversed rectangle
    // gives a width of zero or less, or no rows, and skips the loop.
    const int32_t width = rect.lastColumn - rect.firstColumn + 1;
    std::vector<float> row(static_cast<size_t>(std::max(width, 0)));
    for (int32_t r = rect.firstRow; r <= rect.lastRow && width > 0; ++r) {
        theme.ReadRow(r, rect.firstColumn, width, row.data());
        for (float cell : row) {
            // NoData is replaced before scaling, otherwise a scale other than 1 would turn it into
            // an ordinary value.
            float v = cell == theme.NoDataValue ? -9999.0f : cell * scale;
            const double d = v;
            // Once the list is full it no longer changes: only the range is left to follow, and a
            // value already listed is already inside it.
            if (!overflow) {
                if (std::find(list.begin(), list.end(), d) != list.end())
                    continue;
                // The value that finds the list full is not stored, but it still goes on to the
                // range below.
                if (list.size() > 99)
                    overflow = true;
                else
                    list.push_back(d);
            }
            // Needed once the list is full, as NoData cells are then no longer caught by the
            // lookup above.
            if (d != -9999.0) {
                highest = std::max(highest, d);
                lowest = std::min(lowest, d);
            }
        }
    }
    high = Truncate(highest);
    low = Truncate(lowest);
    if (overflow) {
        count = -1;
        return;
    }
    // Leaves out the NoData slot: cells 1, 2, 2 and 5 give a count of 3. Values are told apart
    // before truncation, so 1.2 and 1.7 count as two and are both listed as 1.
    count = static_cast<int32_t>(list.size()) - 1;
    for (size_t i = 0; i < list.size(); ++i)
        values[i] = Truncate(list[i]);
    // Slot 0 stays NoData. Three or more values are put in ascending order; fewer stay in the
    // order they were met.
    if (count >= 3)
        std::sort(values + 1, values + 1 + count);
}

namespace BandConversion {

// Turns one source cell into a whole number in the standard unit. In the Copy and Scaled rules
// keepNegative decides what a negative means: with it -5 is a real value and only -9999 is NoData,
// without it a negative result becomes NoData.
int32_t Apply(const Conversion& conversion, double v) {
    switch (conversion.rule) {
    case Rule::Copy:
        if (conversion.keepNegative)
            return v == NoData ? NoData : Truncate(v);
        return v < 0 ? NoData : Truncate(v);
    case Rule::Scaled: {
        // Tested before the multiplication: with the feet factor, -9999 would otherwise come out
        // as -3048 and pass for a real height.
        if (conversion.keepNegative && v == NoData)
            return NoData;
        // Fractions are cut after scaling: 1000 feet give 304.878 and are stored as 304. Without
        // keepNegative a scaled NoData is still below zero and so returns to NoData.
        const int32_t result = Truncate(v * conversion.factor);
        return result < 0 && !conversion.keepNegative ? NoData : result;
    }
    case Rule::SlopePercentToDegrees:
        if (v < 0)
            return NoData;
        // Adding 0.5 before the floor rounds to the nearest degree: 50 percent is 26.57 degrees
        // and becomes 27, and 100 percent becomes 45.
        return Truncate(std::floor(std::atan(v / 100.0) * 180.0 / 3.141592653589793 + 0.5));
    case Rule::AspectToAzimuth:
        if (v == NoData)
            return NoData;
        return Truncate(AspectAzimuth(v, conversion.aspectCode));
    case Rule::CoverClassesToPercent: {
        const int32_t whole = Truncate(v);
        // Only the whole numbers 1 to 4 count as classes, so 3 becomes 75. Other values are merely
        // cut to whole numbers: 60 stays 60 and NoData stays NoData.
        if (v == whole && whole >= 1 && whole <= 4)
            return whole * 25;
        return whole;
    }
    case Rule::Fill:
        return NoData;
    }
    return NoData;
}

// Picks the rule for one band, counted from 1, from the text of its unit code. A null code is
// taken to mean the standard unit; an empty text is not, and is refused wherever the code is
// checked. False means an unknown code, and the conversion must then not be used.
bool ForBand(int band, const char* code, int sourceBandCount, Conversion& conversion) {
    const std::string c = code ? code : "";
    const bool missing = code == nullptr;
    conversion = Conversion{};
    auto converted = [&](Rule rule) {
        conversion.rule = rule;
        return true;
    };
    auto scaled = [&](double factor) {
        conversion.factor = factor;
        return converted(Rule::Scaled);
    };
    switch (band) {
    case 1:
        // Set before the code is examined, so that heights below zero survive for metres and feet
        // alike.
        conversion.keepNegative = true;
        if (missing || c == "0")
            return true;
        if (c == "1")
            return scaled(FeetToMetres);
        return false;
    case 2:
        if (missing || c == "0")
            return true;
        if (c == "1")
            return converted(Rule::SlopePercentToDegrees);
        return false;
    case 3:
        if (missing || c == "2")
            return true;
        if (c == "0" || c == "1") {
            // Kept with the rule because Apply has to know which of the two aspect conventions the
            // cells follow.
            conversion.aspectCode = c == "0" ? 0 : 1;
            return converted(Rule::AspectToAzimuth);
        }
        return false;
    case 4:
        return true;
    case 5:
        if (missing || c == "1")
            return true;
        if (c == "0")
            return converted(Rule::CoverClassesToPercent);
        return false;
    case 6:
    case 7:
    case 8:
        // Comes before the code check: a source with fewer than eight bands has no full crown set,
        // so bands 6 to 8 are filled with NoData whatever their code says.
        if (sourceBandCount < 8)
            return converted(Rule::Fill);
        if (missing || c == "1" || c == "3")
            return true;
        // One factor serves both codes of the two height bands: a stored 100 becomes 30.49 and is
        // written as 30.
        if (band < 8 && (c == "2" || c == "4"))
            return scaled(FeetToMetres);
        // The two density factors differ by ten thousand: a cell of 0.1 under code 2 and a cell of
        // 1000 under code 4 both become 160.
        if (band == 8 && c == "2")
            return scaled(GramsPerCubicCentimetreTimes);
        if (band == 8 && c == "4")
            return scaled(PoundsPerCubicFootTimes);
        return false;
    default:
        return converted(Rule::Copy);
    }
}

namespace {

// Reads one source row of the window into doubles.
template <typename ReadRow>
bool ConvertRows(const CellRect& rect, int32_t width, int32_t height, GDALRasterBand* destination,
                 const Conversion& conversion, ReadRow read) {
    // Holds one row at a time, so memory grows with the width only. Output rows start at 0 while
    // source rows start at the window's first row.
    std::vector<double> in(static_cast<size_t>(width));
    std::vector<int32_t> out(static_cast<size_t>(width));
    for (int32_t i = 0; i < height; ++i) {
        // Filling never calls read, which lets callers pass a missing source for this rule.
        if (conversion.rule == Rule::Fill)
            std::fill(out.begin(), out.end(), NoData);
        else {
            if (!read(rect.firstRow + i, in.data()))
                return false;
            for (int32_t j = 0; j < width; ++j)
                out[j] = Apply(conversion, in[j]);
        }
        if (destination->RasterIO(GF_Write, 0, i, width, 1, out.data(), width, 1, GDT_Int32, 0, 0) != CE_None)
            return false;
    }
    return true;
}

} // namespace

// The size of the window comes from the destination band; of rect only the first column and row
// are used. The window must lie inside the source: a first column of 10 and a destination 100 wide
// need at least 110 source columns. Filling needs no source and skips that check.
bool ConvertBandWindow(GDALRasterBand* source, const CellRect& rect, GDALRasterBand* destination,
                       const Conversion& conversion) {
    if (!destination)
        return false;
    const int32_t width = destination->GetXSize(), height = destination->GetYSize();
    if (conversion.rule != Rule::Fill &&
        (!source || rect.firstColumn < 0 || rect.firstRow < 0 ||
         rect.firstColumn + width > source->GetXSize() || rect.firstRow + height > source->GetYSize()))
        return false;
    return ConvertRows(rect, width, height, destination, conversion, [&](int32_t row, double* cells) {
        return source->RasterIO(GF_Read, rect.firstColumn, row, width, 1, cells, width, 1, GDT_Float64, 0,
                                0) == CE_None;
    });
}

// Does the same from a loaded theme instead of a GDAL band, with the bounds tested against the
// theme's own rows and columns.
bool ConvertThemeWindow(const CTheme& source, const CellRect& rect, GDALRasterBand* destination,
                        const Conversion& conversion) {
    if (!destination)
        return false;
    const int32_t width = destination->GetXSize(), height = destination->GetYSize();
    if (conversion.rule != Rule::Fill &&
        (rect.firstColumn < 0 || rect.firstRow < 0 || rect.firstColumn + width > source.Columns ||
         rect.firstRow + height > source.Rows))
        return false;
    // ReadRow delivers floats and the conversion works on doubles, so each row passes through this
    // buffer. It lives outside the lambda so that it is allocated once.
    std::vector<float> cells(static_cast<size_t>(width));
    return ConvertRows(rect, width, height, destination, conversion, [&](int32_t row, double* out) {
        source.ReadRow(row, rect.firstColumn, width, cells.data());
        std::copy(cells.begin(), cells.end(), out);
        return true;
    });
}

// The window version would accept a larger source and cut it. Here both bands must have the same
// size, unless the destination is only filled.
bool ConvertWholeBand(GDALRasterBand* source, GDALRasterBand* destination, const Conversion& conversion) {
    if (!destination)
        return false;
    if (conversion.rule != Rule::Fill && (!source || source->GetXSize() != destination->GetXSize() ||
                                          source->GetYSize() != destination->GetYSize()))
        return false;
    return ConvertBandWindow(source, CellRect{0, 0, destination->GetXSize() - 1, destination->GetYSize() - 1},
                             destination, conversion);
}

} // namespace BandConversion

// Bands count from 1 and the names from 0. A band outside 1 to 8 gives an empty text, not a null
// pointer.
const char* LandscapeBandDescription(int band) {
    return band >= 1 && band <= 8 ? LandscapeLayerNames[band - 1] : "";
}

const char* LandscapeBandUnit(int band) {
    static const char* const units[] = {
        "Meters",  "Degrees",     "Degrees",     "Class",
        "Percent", "Meters * 10", "Meters * 10", "Kilograms per cubic meter * 100"};
    return band >= 1 && band <= 8 ? units[band - 1] : "";
}

// Flags, units, cell size and description come from the source header, while the edges, the counts
// and the summaries are made for the window. ReadRect says where the cells are read and SizeRect
// how large the output is, so both should span the same number of cells.
CHeaderData MakeLcpHeader(const LcpWriteSource& source) {
    const CHeaderData& doc = *source.Header;
    CHeaderData header;
    header.CrownFuelFlag = doc.CrownFuelFlag;
    header.GroundFuelFlag = doc.GroundFuelFlag;
    header.Latitude = doc.Latitude;
    header.WindowWest = header.WestEdge = source.West;
    header.WindowSouth = header.SouthEdge = source.South;
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        LayerSummary& s = header.Layers[i];
        s = doc.Layers[i];
        // These are the starting values for layers without a theme; layers that have one are
        // summarised again below.
        s.ValueCount = i == 7 ? doc.Layers[i].ValueCount : 3;
        s.Values[0] = -9999;
        s.Values[1] = s.Low;
        s.Values[2] = s.High;
    }
    // Each theme reads through a store of its own, so the summaries run side by side; a theme
    // given for two layers is read by one thread at a time.
    bool distinct = true;
    // Null themes do not count as duplicates: only the same non-null pointer given twice makes the
    // loop below run serially.
    for (int i = 0; i < CHeaderData::LayerCount; ++i)
        for (int j = 0; j < i; ++j)
            distinct = distinct && !(source.Themes[i] && source.Themes[i] == source.Themes[j]);
#pragma omp parallel for schedule(dynamic) if (distinct)
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        LayerSummary& s = header.Layers[i];
        // Each pass writes only to the summary of its own layer, so the threads share no output.
        if (source.Themes[i])
            BuildLcpThemeSummary(*source.Themes[i], s.High, s.Low, s.ValueCount, s.Values, 1.0f,
                                 &source.ReadRect);
    }
    header.Columns = source.SizeRect.lastColumn - source.SizeRect.firstColumn + 1;
    header.Rows = source.SizeRect.lastRow - source.SizeRect.firstRow + 1;
    header.LinearUnit = doc.LinearUnit;
    header.CellWidth = doc.CellWidth;
    header.CellHeight = doc.CellHeight;
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        header.UnitCodes[i] = doc.UnitCodes[i];
        header.LayerFiles[i] = doc.LayerFiles[i];
    }
    header.Description = doc.Description;
    // The band loader holds these layers in azimuth degrees and percent; cells are written as held.
    if (header.UnitCodes[2] == 0 || header.UnitCodes[2] == 1)
        header.UnitCodes[2] = 2;
    if (header.UnitCodes[4] == 0)
        header.UnitCodes[4] = 1;
    // The far edges follow from the south-west corner and the size, so the counts and cell sizes
    // must be set before: west 500000 with 200 columns of 30 gives east 506000.
    header.WindowEast = header.EastEdge = source.West + header.Columns * header.CellWidth;
    header.WindowNorth = header.NorthEdge = source.South + header.Rows * header.CellHeight;
    return header;
}

// Writes the header, cells, projection and band labels under temporary names and commits them as
// the last step, so an early return never reaches the replacement of the old files. The result is
// empty on success and a message for the user otherwise.
std::string WriteLandscapeLcpFile(const LcpWriteSource& source, const std::string& destination) {
    const CHeaderData header = MakeLcpHeader(source);
    const bool crown = header.HasCrownFuels(), ground = header.HasGroundFuels();
    const std::string openError = "Error opening " + destination;
    if (header.Columns <= 0 || header.Rows <= 0)
        return WithReason(openError, destination);
    // The .lcp, its .prj and its .aux.xml are written beside the old set and replace it whole.
    platform::FileSetReplacement files(platform::GetFolder(destination));
    const std::string lcpTemp = files.TempPathFor(destination);
    files.TempPathFor(platform::ReplaceExtension(destination, ".prj"));
    files.TempPathFor(destination + ".aux.xml");
    if (lcpTemp.empty())
        return WithReason(openError, destination);
    std::FILE* file = std::fopen(lcpTemp.c_str(), "wb");
    if (!file)
        return WithReason(openError, destination);
    bool good = header.Write(file) == 0;

    const int32_t columns = header.Columns;
    // Maps the position in the file to the layer number, because the optional groups close up:
    // without crown but with ground fuels, the sixth value of a cell is layer 8.
    int layers[CHeaderData::LayerCount];
    int bands = 0;
    for (int i = 0; i < 5; ++i)
        layers[bands++] = i;
    if (crown)
        for (int i = 5; i < 8; ++i)
            layers[bands++] = i;
    if (ground)
        for (int i = 8; i < 10; ++i)
            layers[bands++] = i;
    // The file interleaves the layers cell by cell while the themes deliver whole rows, so one row
    // of each layer is held before the cells are put together.
    std::vector<std::vector<float>> rows(static_cast<size_t>(bands), std::vector<float>(columns));
    std::vector<int16_t> cells(static_cast<size_t>(columns) * bands);
    for (int32_t i = 0; i < header.Rows && good; ++i) {
        for (int b = 0; b < bands; ++b) {
            const CTheme* theme = source.Themes[layers[b]];
            if (theme)
                theme->ReadRow(source.ReadRect.firstRow + i, source.ReadRect.firstColumn, columns,
                               rows[b].data());
        }
        for (int32_t j = 0; j < columns; ++j)
            for (int b = 0; b < bands; ++b) {
                const int layer = layers[b];
                int16_t out = NoData;
                if (source.Themes[layer]) {
                    const double v = rows[b][j];
                    // Base layers are only cut to 16 bits and keep their negatives. Crown layers
                    // turn negatives into 0, and NoData has to be tested first or it would become
                    // 0 as well.
                    if (layer < 5)
                        out = TruncateShort(v);
                    else if (layer < 8)
                        out = v == NoData ? NoData : (v < 0 ? 0 : TruncateShort(v));
                    else if (layer == 8) // duff as held, so a file read and written again is unchanged
                        out = v == NoData ? NoData : TruncateShort(std::max(v, 0.0));
                    else {
                        // This layer is cut before the test, so -9999.5 becomes -9999 and still
                        // counts as NoData, while -3 becomes 0.
                        out = TruncateShort(v);
                        if (out < 0 && out != NoData)
                            out = 0;
                    }
                }
                // With eight layers, column 2 and position 3 land at index 2 * 8 + 3 = 19.
                cells[static_cast<size_t>(j) * bands + b] = out;
            }
        good = std::fwrite(cells.data(), sizeof(int16_t), cells.size(), file) == cells.size();
    }
    // The close stands first in the expression so that it runs even after a failed write. Buffered
    // data may also fail to reach the disk only at this point, so its result counts too.
    good = std::fclose(file) == 0 && good;
    if (!good)
        return WithReason("Error writing " + destination, destination);

    if (!IsNullProjection(source.Projection) && !WriteEsriPrj(lcpTemp, source.Projection))
        return WithReason("Error writing " + platform::ReplaceExtension(destination, ".prj"), destination);
    PamFileHandle pam = BeginPamFile(lcpTemp);
    bool pamGood = pam != nullptr;
    // All eight bands are described, also in a five-band file.
    for (int b = 1; b <= 8 && pamGood; ++b)
        pamGood = WritePamBand(pam.get(), b, LandscapeBandDescription(b), LandscapeBandUnit(b), "", "");
    if (!pamGood || !EndPamFile(std::move(pam)))
        return WithReason("Error writing " + destination + ".aux.xml", destination);
    if (!files.Commit())
        return WithReason("Error writing " + destination, destination);
    return {};
}

namespace {

// A null band and a missing item both give an empty text, so callers need a single test.
std::string BandItem(GDALRasterBand* band, const char* key) {
    const char* value = band ? band->GetMetadataItem(key) : nullptr;
    return value ? value : "";
}

// The band labels the GeoTIFF holds in its own metadata tag, again as a side file for readers that
// look only there. Written for the temporary file, so the side file follows it when it is renamed.
bool WriteBandSideFile(GDALDataset& dataset, const std::string& rasterPath) {
    // The whole tree hangs from this node and is freed with it in one call; nodes created under a
    // parent must not be freed on their own.
    CPLXMLNode* root = CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset");
    for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
        GDALRasterBand* band = dataset.GetRasterBand(b);
        const char* description = band->GetDescription();
        const char* unit = band->GetUnitType();
        char** items = band->GetMetadata();
        // A band with nothing to tell gets no entry. The band attribute written below keeps the
        // numbering right despite such gaps.
        if (!*description && !(unit && *unit) && !items)
            continue;
        CPLXMLNode* node = CPLCreateXMLNode(root, CXT_Element, "PAMRasterBand");
        CPLAddXMLAttributeAndValue(node, "band", std::to_string(b).c_str());
        if (*description)
            CPLCreateXMLElementAndValue(node, "Description", description);
        int hasNoData = 0;
        const double noData = band->GetNoDataValue(&hasNoData);
        if (hasNoData)
            CPLCreateXMLElementAndValue(node, "NoDataValue", CPLSPrintf("%.18g", noData));
        if (unit && *unit)
            CPLCreateXMLElementAndValue(node, "UnitType", unit);
        if (items) {
            CPLXMLNode* metadata = CPLCreateXMLNode(node, CXT_Element, "Metadata");
            for (char** item = items; *item; ++item) {
                char* key = nullptr;
                // The value points into the item itself, while the key is a new allocation that
                // has to be freed even when the entry is skipped.
                const char* value = CPLParseNameValue(*item, &key);
                if (key && value) {
                    CPLXMLNode* mdi = CPLCreateXMLElementAndValue(metadata, "MDI", value);
                    CPLAddXMLAttributeAndValue(mdi, "key", key);
                }
                CPLFree(key);
            }
        }
    }
    const bool written = CPLSerializeXMLTreeToFile(root, (rasterPath + ".aux.xml").c_str()) != 0;
    CPLDestroyXMLNode(root);
    return written;
}

// GDAL's own profile keeps band names, units and items inside the file, so a GeoTIFF copied alone
// still describes its bands.
const char* const InFileProfile = "PROFILE=GDALGeoTIFF";

// Indexed by band minus one. Band 4 has no unit item, so ForBand receives a null code for it.
const char* const UnitItems[8] = {"ELEVATION_UNIT",  "SLOPE_UNIT",     "ASPECT_UNIT", nullptr,
                                  "CANOPY_COV_UNIT", "CANOPY_HT_UNIT", "CBH_UNIT",    "CBD_UNIT"};

} // namespace

// Copies a landscape into a new compressed GeoTIFF, converting and labelling the first eight bands
// in standard units and carrying further bands over with their own labels. Cells come from the
// dataset or, with UseThemes, from loaded themes. The result is empty on success, and the old
// files are replaced only by the commit at the end.
std::string WriteGeoTiffLandscapeFile(const GeoTiffLandscapeSource& source, const std::string& destination) {
    EnsureGdalRegistered();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    GDALDataset* landscape = source.Landscape;
    if (!landscape)
        return "Failure opening source landscape file\n";
    double transform[6];
    if (landscape->GetGeoTransform(transform) != CE_None)
        return "Failure retrieving GeoTransform from source landscape\n";
    const int sourceBands = landscape->GetRasterCount();
    // A five-band source still gives eight output bands, and one with ten keeps all ten.
    const int bandCount = std::max(sourceBands, 8);
    CellRect readRect = source.ReadRect, sizeRect = source.SizeRect;
    // Whole bands keep the source's origin. For a window only the origin in items 0 and 3 moves;
    // the cell size stays that of the source.
    if (source.WholeBands) {
        readRect = sizeRect =
            CellRect{0, 0, landscape->GetRasterXSize() - 1, landscape->GetRasterYSize() - 1};
    } else {
        transform[0] = source.West;
        transform[3] = source.North;
    }
    const int width = sizeRect.lastColumn - sizeRect.firstColumn + 1;
    const int height = sizeRect.lastRow - sizeRect.firstRow + 1;
    const std::string createError = "Unable to create " + destination;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    // The image and the .aux.xml GDAL writes beside it replace the old pair together.
    platform::FileSetReplacement files(platform::GetFolder(destination));
    const std::string tifTemp = files.TempPathFor(destination);
    files.TempPathFor(destination + ".aux.xml");
    if (!driver || tifTemp.empty() || width <= 0 || height <= 0)
        return WithReason(createError, destination);
    // Strips of 32 rows: one-row strips hand the compression threads thousands of tiny jobs.
    const char* options[] = {"COMPRESS=DEFLATE",     InFileProfile,   "INTERLEAVE=BAND",
                             "NUM_THREADS=ALL_CPUS", "BLOCKYSIZE=32", nullptr};
    GDALDatasetUniquePtr out(
        driver->Create(tifTemp.c_str(), width, height, bandCount, GDT_Int32, const_cast<char**>(options)));
    if (!out)
        return WithReason(createError, destination);
    // A projection given by the caller wins over the one stored in the landscape.
    const std::string projection =
        source.Projection.empty() ? landscape->GetProjectionRef() : source.Projection;
    if (!projection.empty())
        out->SetProjection(projection.c_str());
    out->SetGeoTransform(transform);

    for (int b = 1; b <= bandCount; ++b) {
        GDALRasterBand* from = b <= sourceBands ? landscape->GetRasterBand(b) : nullptr;
        GDALRasterBand* to = out->GetRasterBand(b);
        BandConversion::Conversion conversion;
        bool ok = true;
        if (b >= 6 && b <= 8 && !source.CrownBands) {
            // A skipped crown band also gets no labels and no NoData value.
            continue;
        } else if (b <= 8) {
            const char* code = nullptr;
            // Holds a copy of the code, which keeps the pointer valid for the lookup and the text
            // at hand for the error message. The pointer stays null when the band or its item is
            // missing.
            std::string codeText;
            if (from && UnitItems[b - 1]) {
                const char* item = from->GetMetadataItem(UnitItems[b - 1]);
                if (item)
                    code = (codeText = item).c_str();
            }
            if (!BandConversion::ForBand(b, code, sourceBands, conversion))
                return "Unknown unit code " + codeText + " of band " + std::to_string(b) + " (" +
                       LandscapeBandDescription(b) + ")";
            // With these flags set the themes already hold azimuth degrees or percent. Converting
            // again would spoil them: 3 percent cover would be taken for class 3 and become 75.
            if (source.UseThemes && ((b == 3 && source.AspectHeld) || (b == 5 && source.CoverHeld)))
                conversion = BandConversion::Conversion{};
            const CTheme* theme = source.UseThemes ? source.Themes[b - 1] : nullptr;
            // The order matters: filling needs no source, a theme is preferred to the dataset, and
            // a missing crown theme is filled with NoData. Only then is the landscape's own band
            // read, which also covers base layers without a theme.
            if (conversion.rule == BandConversion::Rule::Fill)
                ok = BandConversion::ConvertBandWindow(nullptr, readRect, to, conversion);
            else if (theme)
                ok = BandConversion::ConvertThemeWindow(*theme, readRect, to, conversion);
            else if (source.UseThemes && b >= 6)
                ok = BandConversion::ConvertBandWindow(nullptr, readRect, to,
                                                       {BandConversion::Rule::Fill, 1.0, 2});
            else
                ok = BandConversion::ConvertBandWindow(from, readRect, to, conversion);
            to->SetDescription(LandscapeBandDescription(b));
            to->SetUnitType(LandscapeBandUnit(b));
            to->SetMetadataItem("UnitOfMeasure", LandscapeBandUnit(b));
            to->SetNoDataValue(-9999);
            if (source.RepresentationThematic)
                to->SetMetadataItem("RepresentationType", "THEMATIC");
        } else {
            // Bands beyond 8 are created only when the source has them, so from is not null here.
            ok = BandConversion::ConvertBandWindow(from, readRect, to, conversion);
            if (*from->GetDescription())
                to->SetDescription(from->GetDescription());
            if (from->GetUnitType() && *from->GetUnitType())
                to->SetUnitType(from->GetUnitType());
            const std::string unit = BandItem(from, "UnitOfMeasure");
            if (!unit.empty())
                to->SetMetadataItem("UnitOfMeasure", unit.c_str());
            int hasNoData = 0;
            const double noData = from->GetNoDataValue(&hasNoData);
            // The source's own NoData value is kept where it has one, as these cells may use a
            // different marker.
            to->SetNoDataValue(hasNoData ? noData : -9999);
        }
        if (!ok)
            return WithReason("Error writing band " + std::to_string(b) + " of " + destination, destination);
    }
    // The side file goes in the set beside the image, for readers that look only there.
    if (!WriteBandSideFile(*out, tifTemp))
        return WithReason("Error writing " + destination + ".aux.xml", destination);
    // Closing the dataset flushes the remaining data, and a failure there shows only in GDAL's
    // error state. The state is therefore cleared first, then the dataset closed, the error read,
    // and the files committed. The labels had to be written earlier, while the dataset was still
    // open.
    CPLErrorReset();
    out.reset();
    if (CPLGetLastErrorType() == CE_Failure || !files.Commit())
        return WithReason("Error writing " + destination, destination);
    return {};
}

// Returns 0 on success and 1 on failure. A given message is overwritten either way, with an empty
// text on success. WholeBands takes the extent from the dataset, so no window has to be set.
int ConvertLcpToGeoTiff(GDALDataset* source, const std::string& destination, const std::string& projectionWkt,
                        std::string* message) {
    GeoTiffLandscapeSource from;
    from.Landscape = source;
    from.WholeBands = true;
    from.Projection = projectionWkt;
    from.RepresentationThematic = true;
    const std::string error = WriteGeoTiffLandscapeFile(from, destination);
    if (message)
        *message = error;
    return error.empty() ? 0 : 1;
}

// Writes one floating-point band per theme. The first theme fixes the size and the georeference;
// the others are read with the same row and column counts, so each must be set and at least that
// large.
std::string WriteThemeBandsGeoTiff(const std::vector<ThemeBand>& bands, const std::string& projection,
                                   const std::string& destination) {
    if (bands.empty() || !bands.front().Theme)
        return "No output raster themes";
    EnsureGdalRegistered();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    const CTheme& first = *bands.front().Theme;
    const int columns = first.Columns, rows = first.Rows;
    const std::string createError = "Unable to create " + destination;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    platform::FileSetReplacement files(platform::GetFolder(destination));
    const std::string tifTemp = files.TempPathFor(destination);
    files.TempPathFor(destination + ".aux.xml");
    if (!driver || tifTemp.empty() || columns <= 0 || rows <= 0)
        return WithReason(createError, destination);
    const char* options[] = {"COMPRESS=DEFLATE", InFileProfile, "INTERLEAVE=BAND", nullptr};
    GDALDatasetUniquePtr out(driver->Create(tifTemp.c_str(), columns, rows, static_cast<int>(bands.size()),
                                            GDT_Float32, const_cast<char**>(options)));
    if (!out)
        return WithReason(createError, destination);
    out->SetProjection(projection.c_str());
    // North-up with the cell height on the y axis.
    double transform[6] = {first.West, first.CellWidth,  0.0, first.South + rows * first.CellHeight,
                           0.0,        -first.CellHeight};
    // The origin is the upper left corner, worked out from the south edge: south 5000 with 100
    // rows of 30 gives 8000. The negative height makes the rows run southward.
    out->SetGeoTransform(transform);
    std::vector<float> row(static_cast<size_t>(columns));
    for (size_t b = 0; b < bands.size(); ++b) {
        const CTheme* theme = bands[b].Theme;
        GDALRasterBand* band = out->GetRasterBand(static_cast<int>(b) + 1);
        for (int i = 0; i < rows; ++i) {
            theme->ReadRow(i, 0, columns, row.data());
            for (float& v : row) {
                // NoData is recognised by the theme's own marker and before the legend is applied,
                // so that it is not converted like a value.
                if (v == theme->NoDataValue)
                    v = -9999.0f;
                else if (bands[b].Legend)
                    v = theme->GetDisplayValue(v, *bands[b].Legend);
            }
            if (band->RasterIO(GF_Write, 0, i, columns, 1, row.data(), columns, 1, GDT_Float32, 0, 0) !=
                CE_None)
                return WithReason("Error writing band " + std::to_string(b + 1) + " of " + destination,
                                  destination);
        }
        band->SetNoDataValue(-9999);
        band->SetDescription(theme->Name.c_str());
        // Without a legend the cells are written as stored and the unit is left empty.
        const std::string unit = bands[b].Legend ? bands[b].Legend->GetUnitsName() : "";
        band->SetUnitType(unit.c_str());
        band->SetMetadataItem("UnitOfMeasure", unit.c_str());
        band->SetMetadataItem("RepresentationType", "THEMATIC");
    }
    if (!WriteBandSideFile(*out, tifTemp))
        return WithReason("Error writing " + destination + ".aux.xml", destination);
    CPLErrorReset();
    // The close has to lie between the error reset and the error test, so that a failed flush
    // stops the commit.
    out.reset();
    if (CPLGetLastErrorType() == CE_Failure || !files.Commit())
        return WithReason("Error writing " + destination, destination);
    return {};
}

// A dot before the last slash belongs to a folder name, not to an extension: /data.v2/image gives
// /data.v2/image.xml, and /data/image.tif gives /data/image.xml. Only forward slashes are looked
// for.
std::string SourceGridsDescriptionPath(const std::string& imagePath) {
    const size_t slash = imagePath.find_last_of('/');
    const size_t dot = imagePath.find_last_of('.');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? imagePath
                                 : imagePath.substr(0, dot);
    return stem + ".xml";
}
