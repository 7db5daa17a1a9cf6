// The winds of a run as its wind vectors need them: the wind series of its weather stream or wind
// file, and the gridded-wind series of wind mode 4 with its GeoTIFF and XML description.
#include "Quenlor6/common/XmlAttributeReader.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/weather/AtmWinds.h"
#include "Quenlor6/weather/WxStream.h"
#include "base/TextLines.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <gdal_priv.h>
#include <tinyxml2.h>

namespace {

constexpr int kLineLimit = 159; // the readers take lines in pieces of this many characters
// 365 days of 1440 minutes; leap days are not counted, which matches the 365 days added in
// GetWindSeries.
constexpr double kMinutesPerYear = 525600.0;
// The position in this list is the unit index given to ConvertUnits, and the names are written to
// the description and matched again on loading. A changed spelling would make files saved earlier
// load as mph.
const char* const kSpeedUnitNames[4] = {"mph", "km/h", "m/sec", "ft/min"};

// The pieces a reader of at most kLineLimit characters per read sees.
template <class Visit> void ForEachLinePiece(std::ifstream& in, Visit visit) {
    std::ostringstream text;
    text << in.rdbuf();
    // Lines end where the stream reader ends them, at a lone CR too.
    for (const std::string& line : base::SplitTextLines(text.str())) {
        // The loop below runs zero times for an empty line, so it is passed on here.
        if (line.empty()) {
            visit(line);
            continue;
        }
        // A line of 400 characters reaches the visitor as pieces of 159, 159 and 82, each parsed
        // as if it were a line of its own.
        for (size_t at = 0; at < line.size(); at += kLineLimit)
            visit(line.substr(at, kLineLimit));
    }
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// 0 English, 1 metric, by the first line that names them.
int UnitsOf(const std::string& path, const char* english, const char* metric) {
    // An unreadable file, or one that names neither unit, gives 0. The visitor cannot stop the
    // iteration, so the found flag makes it ignore everything after the first match.
    std::ifstream in;
    platform::OpenRegularStream(in, path);
    int units = 0;
    bool found = false;
    ForEachLinePiece(in, [&](const std::string& piece) {
        if (found)
            return;
        if (StartsWithNoCase(piece, english)) {
            found = true;
        } else if (StartsWithNoCase(piece, metric)) {
            units = 1;
            found = true;
        }
    });
    return units;
}

// A series file opened for reading after its units were read; false when it cannot be read.
bool OpenSeriesFile(const std::string& path, const char* english, const char* metric, std::ifstream& in,
                    int& units) {
    // On false, units and the stream are left untouched, so callers keep the defaults they set
    // before.
    if (path.empty() || !platform::IsRegularFileToRead(path))
        return false;
    // The units are read through a separate stream, so the caller's stream still starts at the
    // beginning of the file.
    units = UnitsOf(path, english, metric);
    in.open(path, std::ios::binary);
    return true;
}

// A name that is not in the list, including an empty one, counts as index 0, mph. The comparison
// is exact, including case.
int SpeedUnitIndex(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == kSpeedUnitNames[i])
            return i;
    return 0;
}

// Lets the smart pointer release datasets through GDALClose, which also writes out pending data.
// The save relies on this when it resets the image before committing.
struct CloseDataset {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

// Formats one number; a result longer than 63 characters is cut off.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Writes two layer elements for each grid, speed then direction, with ids equal to the band
// numbers in the image: grid index 2 gets ids 5 and 6. The text and number callables come from the
// save, so the description and the band metadata show the same values.
template <typename InputSpeed, typename Text, typename Number>
bool WriteWindGridsDescription(const std::string& descriptionPath, const VantrelWindGridSeries& s, size_t n,
                               const std::string& unitName, InputSpeed inputSpeed, Text text, Number number) {
    // Both lists must cover all n grids, because they are indexed below without a further check.
    const bool diurnal = s.HasDiurnal() && s.airTemperatures.size() >= n && s.cloudCovers.size() >= n;
    std::ofstream xml(descriptionPath, std::ios::binary | std::ios::trunc);
    if (!xml)
        return false;
    const char* eol = "\r\n";
    xml << "<?xml version='1.0' encoding='utf-8' ?>" << eol << eol;
    xml << "<!--" << eol << "Describes layers in GeoTiff containing Vantrel Zephyrion layers" << eol << "-->"
        << eol << eol;
    xml << "<vantrelWindGrids>" << eol << "\t<layers>" << eol << eol;
    for (size_t i = 0; i < n; ++i)
        for (int pass = 0; pass < 2; ++pass) {
            const bool speedBand = pass == 0;
            xml << "\t\t<layer id=\"" << 2 * i + 1 + pass << "\" name=\""
                << (speedBand ? "Wind Speed" : "Wind Direction") << "\" units=\""
                << (speedBand ? unitName : std::string("degrees")) << "\" datetime=\"" << text(s.dateTimes, i)
                << "\" endtime=\"" << Printf("%.1f", s.endTimes[i]) << "\" inputspeed=\"" << inputSpeed(i)
                << "\" inputdirection=\"" << number(s.inputDirections, i) << "\" inputspeedunits=\""
                << text(s.inputSpeedUnits, i) << "\"";
            if (diurnal)
                xml << " airtemperaturef=\"" << s.airTemperatures[i] << "\" cloudcover=\"" << s.cloudCovers[i]
                    << "\"";
            xml << " usediurnal=\"" << (diurnal ? 1 : 0) << "\">" << eol;
            xml << "\t\t</layer>" << eol << eol;
        }
    xml << "\t</layers>" << eol << eol << "</vantrelWindGrids>" << eol << eol;
    // Flushing first makes a late write error, such as a full disk, show in the stream state that
    // is returned.
    xml.flush();
    return static_cast<bool>(xml);
}

} // namespace

// Sample times are minutes from the start of the first burn period, so earlier samples are
// negative. Without burn periods the offset is 0 and times count within the calendar year. An
// unreadable file gives an empty series with units 0.
std::vector<WindSample> CRun::GetWindSeries(int& units) const {
    units = 0;
    std::vector<WindSample> series;
    int startMonth = 1;
    double startOffset = 0;
    if (!vantrel.burnPeriods.empty()) {
        const BurnPeriod& first = vantrel.burnPeriods.front();
        startMonth = first.month;
        startOffset = (DaysBeforeMonth(first.month) + first.day) * 1440.0 + first.startHour * 60.0;
    }
    // Months before the start month are taken as belonging to the next year. With a start on June
    // 10 at 10:00, a sample of June 11 at 01:30 gives 1440 + 90 - 600 = 930 minutes.
    auto minutesOf = [&](int month, int day, int hour, int minute) {
        const int days = DaysBeforeMonth(month) + day + (month < startMonth ? 365 : 0);
        return days * 1440.0 + hour * 60.0 + minute - startOffset;
    };

    if (inputs.useWeatherStream) {
        std::ifstream in;
        if (!OpenSeriesFile(inputs.weatherStreamFile, "RAWS_UNITS: ENGLISH", "RAWS_UNITS: METRIC", in, units))
            return series;
        int firstYear = 0;
        bool first = true;
        ForEachLinePiece(in, [&](const std::string& piece) {
            int year, month, day, hhmm, temperature, humidity, speed, direction;
            float rain;
            // Requiring all nine fields skips header lines and incomplete records. Temperature,
            // humidity and rain are scanned only to reach the wind fields behind them.
            if (std::sscanf(piece.c_str(), "%d %d %d %d %d %d %f %d %d", &year, &month, &day, &hhmm,
                            &temperature, &humidity, &rain, &speed, &direction) != 9)
                return;
            if (first) {
                firstYear = year;
                first = false;
            }
            // The time is one number, hours times 100 plus minutes: 1330 splits into 13 and 30.
            double minutes = minutesOf(month, day, hhmm / 100, hhmm % 100);
            if (year > firstYear)
                minutes += kMinutesPerYear;
            series.push_back({minutes, double(speed), double(direction)});
        });
    } else {
        std::ifstream in;
        if (!OpenSeriesFile(inputs.windFile, "ENGLISH", "METRIC", in, units))
            return series;
        // Wind file records carry no year, so a month lower than the reference month is taken as a
        // new year. For months 11, 12, 1, 2 the reference stays 11 until month 1 counts one wrap
        // and becomes the reference.
        int referenceMonth = -1, wraps = 0;
        ForEachLinePiece(in, [&](const std::string& piece) {
            int month, day, hhmm, speed, direction;
            if (std::sscanf(piece.c_str(), "%d %d %d %d %d", &month, &day, &hhmm, &speed, &direction) != 5)
                return;
            if (referenceMonth < 0) {
                referenceMonth = month;
            } else if (month < referenceMonth) {
                ++wraps;
                referenceMonth = month;
            }
            double minutes = minutesOf(month, day, hhmm / 100, hhmm % 100);
            // minutesOf has already moved months before the start month; this catches earlier days
            // of the start month itself. With a start on June 10 at 00:00, a June 5 record after a
            // wrap gives -7200 + 525600 = 518400.
            if (wraps > 0 && minutes < 0)
                minutes += kMinutesPerYear;
            series.push_back({minutes, double(speed), double(direction)});
        });
    }
    // The year shifts can leave samples out of time order. Samples with equal times may end up in
    // either order.
    std::sort(series.begin(), series.end(),
              [](const WindSample& a, const WindSample& b) { return a.minutes < b.minutes; });
    return series;
}

void CRun::CaptureVantrelWindGrids() {
    CaptureVantrelWindGrids(vantrelWindSource);
}

// Copies the source's grids into the run's own series. With no source or another wind mode the
// stored series is left as it is; otherwise it is replaced, and ends up empty when the source has
// no grids.
void CRun::CaptureVantrelWindGrids(VantrelWindGridSource* source) {
    if (!source || inputs.windMode != 4)
        return;
    VantrelWindGridSeries& s = vantrelWindGrids;
    s.Clear();
    const int n = source->GetNumZephyrionGrids();
    s.columns = source->GetNumZephyrionCols();
    s.rows = source->GetNumZephyrionRows();
    s.cellSize = source->GetZephyrionResolution();
    s.west = source->GetZephyrionXLLCorner();
    s.south = source->GetZephyrionYLLCorner();
    if (n <= 0 || s.columns <= 0 || s.rows <= 0) {
        // The dimensions were already stored above, so they are cleared again to leave no
        // half-filled series.
        s.Clear();
        return;
    }
    s.gridCount = n;
    // Each list gets its full length before its raw pointer is handed over, since the source fills
    // n entries in place.
    s.endTimes.assign(n, 0.0);
    source->GetZephyrionGridEndTimes(n, s.endTimes.data());
    s.inputSpeeds.assign(n, 0.0f);
    s.inputDirections.assign(n, 0);
    // Without diurnal input both lists stay empty and null pointers are passed for them below.
    if (inputs.diurnal) {
        s.airTemperatures.assign(n, 0);
        s.cloudCovers.assign(n, 0);
    }
    source->GetZephyrionInput(n, s.inputSpeeds.data(), s.inputDirections.data(),
                              inputs.diurnal ? s.airTemperatures.data() : nullptr,
                              inputs.diurnal ? s.cloudCovers.data() : nullptr);

    // The stream is read here only to learn its units; its records are not used.
    WxStream stream;
    if (!inputs.weatherStreamFile.empty())
        stream.Read(inputs.weatherStreamFile);
    const bool metric = stream.IsMetric();
    const size_t cols = static_cast<size_t>(s.columns);
    for (int i = 0; i < n; ++i) {
        // A metric stream's speed is shown as the 10-m km/h it came from.
        if (metric) {
            // An input speed of 10 becomes 10 * 1.60934 * 1.15, about 18.5 km/h. Only this
            // displayed input is converted; the grid speeds stay in mi/h.
            s.inputSpeeds[i] = static_cast<float>(s.inputSpeeds[i] * 1.60934 * 1.15);
            s.inputSpeedUnits.emplace_back("km/h");
        } else {
            s.inputSpeedUnits.emplace_back("mph");
        }
        // Rows the source does not deliver keep these zeros.
        std::vector<int16_t> directions(cols * s.rows, 0);
        std::vector<float> speeds(cols * s.rows, 0.0f);
        int16_t** dirRows = source->GetZephyrionDirGrid(i);
        float** speedRows = source->GetZephyrionSpeedGrid(i);
        // The engine's rows run from the south.
        for (int j = 0; j < s.rows; ++j) {
            // Stored rows run from the north, the order in which the image is written: with 100
            // rows, the source's row 0 goes to stored row 99.
            const size_t to = static_cast<size_t>(s.rows - 1 - j) * cols;
            if (dirRows && dirRows[j])
                std::copy(dirRows[j], dirRows[j] + cols, directions.begin() + static_cast<ptrdiff_t>(to));
            if (speedRows && speedRows[j])
                std::copy(speedRows[j], speedRows[j] + cols, speeds.begin() + static_cast<ptrdiff_t>(to));
        }
        s.directionGrids.push_back(std::move(directions));
        s.speedGrids.push_back(std::move(speeds));
    }
    // The source writes the date texts through raw pointers into these 32-byte buffers. The outer
    // vector must not be resized after the pointers are taken.
    std::vector<std::vector<char>> buffers(n, std::vector<char>(32, '\0'));
    std::vector<char*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());
    source->GetZephyrionGridDateTimes(n, pointers.data());
    for (auto& b : buffers) {
        // Forces an end to the text, so at most 31 characters are kept; the load cuts its date
        // texts to the same length.
        b.back() = '\0';
        s.dateTimes.emplace_back(b.data());
    }
}

// Looks up the legend of the wind vector theme, which sets units and decimals of the saved speeds.
// If the link, document or theme is absent, the save goes on with a null legend.
int CRun::SaveVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath) {
    const CWVLegendData* legend = nullptr;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && document && vantrelWindVectorTheme)
        legend = link->GetWindVectorLegend(*document, vantrelWindVectorTheme.get());
    return SaveVantrelWindGrids(imagePath, descriptionPath, legend);
}

// Returns 1 when the files were committed and -1 on failure. Each grid becomes a speed band and a
// direction band, and the projection comes from the document's landscape, so the save fails if
// that cannot be opened.
int CRun::SaveVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath,
                               const CWVLegendData* legend) {
    const VantrelWindGridSeries& s = vantrelWindGrids;
    // A negative count is raised to 0 first, since the cast would turn it into a huge size.
    const size_t n = static_cast<size_t>(std::max<int64_t>(s.gridCount, 0));
    if (s.speedGrids.empty() || s.directionGrids.empty() || n == 0 || s.endTimes.empty() ||
        s.speedGrids.size() < n || s.directionGrids.size() < n || s.endTimes.size() < n || s.columns <= 0 ||
        s.rows <= 0)
        return -1;
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    GDALAllRegister();
    RunDocumentLink* link = GetRunDocumentLink();
    const std::string landscapePath = link && document ? link->GetLandscapeFile(*document) : std::string();
    Dataset landscape(quenlor::OpenRasterWith(landscapePath, quenlor::LandscapeDrivers));
    double landscapeTransform[6];
    if (!landscape || landscape->GetGeoTransform(landscapeTransform) != CE_None)
        return -1;

    // Without a legend the speeds are written in mi/h with one decimal.
    const int decimals = legend ? std::clamp(legend->Decimals, 0, 9) : 1;
    // The clamp keeps the index within kSpeedUnitNames.
    const int unitIndex = legend ? std::clamp(legend->Units, 0, 3) : 0;
    const std::string unitName = kSpeedUnitNames[unitIndex];
    char speedFormat[16];
    // Builds a format from the decimals: 2 gives "%.2f " with a trailing space, which becomes part
    // of each written input speed. The clamp to one digit keeps the format well within the buffer.
    std::snprintf(speedFormat, sizeof speedFormat, "%%.%df ", decimals);
    const bool diurnal = s.HasDiurnal() && s.airTemperatures.size() >= n && s.cloudCovers.size() >= n;
    auto inputSpeed = [&](size_t i) {
        return Printf(speedFormat, i < s.inputSpeeds.size() ? s.inputSpeeds[i] : 0);
    };
    auto text = [](const std::vector<std::string>& list, size_t i) {
        return i < list.size() ? list[i] : std::string();
    };
    auto number = [](auto list, size_t i) { return i < list.size() ? int(list[i]) : 0; };

    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return -1;
    // The image, GDAL's .aux.xml beside it and the description are written beside the old ones and
    // replace them together.
    platform::FileSetReplacement files(platform::GetFolder(imagePath));
    const std::string imageTemp = files.TempPathFor(imagePath);
    // GDAL derives the side file's name from the temporary image path itself, so only the
    // registration matters here and the returned path is not kept.
    files.TempPathFor(imagePath + ".aux.xml");
    const std::string descriptionTemp = files.TempPathFor(descriptionPath);
    if (imageTemp.empty() || descriptionTemp.empty())
        return -1;
    // The GeoTIFF profile keeps GDAL's own metadata tag out of the image, so the band metadata set
    // below goes to the .aux.xml file. That is why PAM is switched on above.
    const char* options[] = {"COMPRESS=DEFLATE", "INTERLEAVE=BAND", "PROFILE=GeoTIFF", nullptr};
    const int cols = static_cast<int>(s.columns);
    Dataset image(driver->Create(imageTemp.c_str(), cols, s.rows, static_cast<int>(2 * n), GDT_Float32,
                                 const_cast<char**>(options)));
    if (!image)
        return -1;
    image->SetProjection(landscape->GetProjectionRef());
    // The origin is the north-west corner: south 1000 with 50 rows of 100 gives a north edge of
    // 6000. The cell height is negative because rows run southwards, and the two rotation terms
    // are taken from the landscape.
    double transform[6] = {
        s.west,     s.cellSize, landscapeTransform[2], s.south + s.rows * s.cellSize, landscapeTransform[4],
        -s.cellSize};
    image->SetGeoTransform(transform);

    // Serves only for its unit conversion and is never shown.
    CWindVectorTheme converter;
    converter.Kind = 0;
    std::vector<float> row(static_cast<size_t>(cols));
    for (size_t i = 0; i < n; ++i) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool speedBand = pass == 0;
            // Bands count from 1, so grid 0 has bands 1 and 2, and grid 2 has bands 5 and 6. The
            // load depends on this order.
            GDALRasterBand* band = image->GetRasterBand(static_cast<int>(2 * i + 1 + pass));
            band->SetDescription(speedBand ? "Wind Speed" : "Wind Direction");
            band->SetUnitType(speedBand ? unitName.c_str() : "degrees");
            band->SetMetadataItem("RepresentationType", "THEMATIC");
            band->SetMetadataItem("UnitOfMeasure", speedBand ? unitName.c_str() : "degrees");
            band->SetMetadataItem("Time", text(s.dateTimes, i).c_str());
            band->SetMetadataItem("InputSpeed", inputSpeed(i).c_str());
            band->SetMetadataItem("InputSpeedUnits", text(s.inputSpeedUnits, i).c_str());
            band->SetMetadataItem("InputDirection", std::to_string(number(s.inputDirections, i)).c_str());
            if (diurnal) {
                band->SetMetadataItem("Air Temperature (F)", std::to_string(s.airTemperatures[i]).c_str());
                band->SetMetadataItem("Cloud Cover (%)", std::to_string(s.cloudCovers[i]).c_str());
            }
            band->SetMetadataItem("Use Diurnal", diurnal ? "Yes" : "No");
            for (int r = 0; r < s.rows; ++r) {
                const size_t at = static_cast<size_t>(r) * cols;
                for (int c = 0; c < cols; ++c) {
                    if (speedBand) {
                        // Cells beyond the stored data are written as -9999. That marker must
                        // bypass the conversion, or it would become an ordinary value in other
                        // units.
                        const float v = at + c < s.speedGrids[i].size() ? s.speedGrids[i][at + c] : -9999.0f;
                        row[c] =
                            v == -9999.0f ? v : static_cast<float>(converter.ConvertUnits(v, 0, unitIndex));
                    } else {
                        row[c] = at + c < s.directionGrids[i].size() ? s.directionGrids[i][at + c] : -9999.0f;
                    }
                }
                // Returning here skips the commit, so a partly written image is not put in place.
                if (band->RasterIO(GF_Write, 0, r, cols, 1, row.data(), cols, 1, GDT_Float32, 0, 0) !=
                    CE_None)
                    return -1;
            }
            band->SetNoDataValue(-9999.0);
        }
    }
    // Closing writes the remaining data and reports trouble only through GDAL's last error. Older
    // errors are cleared first so that the check sees just those from the two closes, and the
    // image has to be closed before the commit.
    CPLErrorReset();
    image.reset();
    landscape.reset();
    if (CPLGetLastErrorType() == CE_Failure)
        return -1;
    const bool described =
        WriteWindGridsDescription(descriptionTemp, s, n, unitName, inputSpeed, text, number);
    if (!described)
        platform::RemoveFile(descriptionTemp); // the image stands on its own
    return files.Commit() ? 1 : -1;
}

// Returns 1 on success, -1 when the image cannot be opened or has no geotransform, -2 when the
// description is unreadable or has no layers, and -3 when its layer count differs from the band
// count. The series is empty after each of these failures.
int CRun::LoadVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath) {
    VantrelWindGridSeries& s = vantrelWindGrids;
    s.Clear();
    GDALAllRegister();
    Dataset image(platform::IsRegularFileToRead(imagePath)
                      ? static_cast<GDALDataset*>(GDALOpen(imagePath.c_str(), GA_ReadOnly))
                      : nullptr);
    double transform[6];
    if (!image || image->GetGeoTransform(transform) != CE_None)
        return -1;
    const int bands = image->GetRasterCount();
    // Two bands make one grid; an odd last band belongs to none.
    const size_t n = static_cast<size_t>(bands / 2);
    s.columns = image->GetRasterXSize();
    s.rows = image->GetRasterYSize();
    s.cellSize = std::fabs(transform[1]);
    s.west = transform[0];
    // The image stores its north edge, so the south edge is found by going down all rows: 6000 -
    // 50 * 100 = 1000.
    s.south = transform[3] - s.rows * s.cellSize;
    s.gridCount = static_cast<int64_t>(n);
    s.endTimes.assign(n, 0.0);
    s.dateTimes.assign(n, std::string());
    s.inputSpeeds.assign(n, 0.0f);
    s.inputDirections.assign(n, 0);
    s.inputSpeedUnits.assign(n, std::string());
    s.airTemperatures.assign(n, 0);
    s.cloudCovers.assign(n, 0);
    // Kept apart from the input speed units: these are the units of the speed bands and are needed
    // only to convert the cells below.
    std::vector<std::string> speedUnits(n, "mph");

    tinyxml2::XMLDocument xml;
    if (xml.LoadFile(descriptionPath.c_str()) != tinyxml2::XML_SUCCESS) {
        s.Clear();
        return -2;
    }
    // Accepts a top-level layers element as well as one inside the root element, which is the form
    // the save writes.
    const tinyxml2::XMLElement* layers = xml.FirstChildElement("layers");
    if (!layers)
        if (const tinyxml2::XMLElement* root = xml.RootElement())
            layers = root->FirstChildElement("layers");
    const tinyxml2::XMLElement* layer = layers ? layers->FirstChildElement("layer") : nullptr;
    if (!layer) {
        s.Clear();
        return -2;
    }
    // useDiurnal lives outside the loop because its value after the last layer decides whether the
    // temperature and cloud lists are kept.
    int useDiurnal = 0, airTemperature = 0, cloudCover = 0;
    int count = 0;
    for (; layer; layer = layer->NextSiblingElement("layer")) {
        int id = 0, inputDirection = 0;
        std::string layerName, units, dateTime, inputUnits;
        double endTime = 0, inputSpeed = 0;
        XmlAttributeSpec table[] = {
            {"id", XmlInt, &id, true},
            {"name", XmlStdString, &layerName, true},
            {"units", XmlStdString, &units, true},
            {"datetime", XmlStdString, &dateTime, true},
            {"endtime", XmlDouble, &endTime, true},
            {"inputspeed", XmlDouble, &inputSpeed, true},
            {"inputdirection", XmlInt, &inputDirection, true},
            {"inputspeedunits", XmlStdString, &inputUnits, false},
            {"airtemperaturef", XmlInt, &airTemperature, false},
            {"cloudcover", XmlInt, &cloudCover, false},
            {"usediurnal", XmlInt, &useDiurnal, false},
            {nullptr, 0, nullptr, false},
        };
        ReadXmlElementAttributes(layer, table, descriptionPath);
        ++count;
        // A layer with an id outside the image is ignored but has already been counted for the
        // comparison with the band count.
        if (id < 1 || id > bands)
            continue;
        // Both layers of a pair reach the same grid: ids 5 and 6 give index 2. They fill the same
        // entries, so the later one in the document wins.
        const size_t i = static_cast<size_t>((id - 1) / 2);
        if (i >= n)
            continue;
        s.endTimes[i] = endTime;
        s.dateTimes[i] = dateTime.substr(0, 31);
        s.inputSpeeds[i] = static_cast<float>(inputSpeed);
        s.inputDirections[i] = static_cast<int16_t>(inputDirection);
        s.inputSpeedUnits[i] = inputUnits;
        // Odd ids are the speed layers; the units of a direction layer are degrees and must not
        // replace the speed unit.
        if (id % 2 == 1)
            speedUnits[i] = units;
        if (useDiurnal != 0) {
            s.airTemperatures[i] = airTemperature;
            s.cloudCovers[i] = cloudCover;
        }
    }
    if (useDiurnal == 0) {
        s.airTemperatures.clear();
        s.cloudCovers.clear();
    }
    // This compares numbers of layers only; a repeated id is not noticed here.
    if (count != bands) {
        s.Clear();
        return -3;
    }
    // Speeds were saved in the legend's units; the series holds mi/h, as a capture leaves it.
    CWindVectorTheme converter;
    converter.Kind = 0;
    const size_t cols = static_cast<size_t>(s.columns);
    std::vector<float> row(cols);
    // Rows that cannot be read keep these values: no data for speeds, 0 for directions.
    s.speedGrids.assign(n, std::vector<float>(cols * s.rows, -9999.0f));
    s.directionGrids.assign(n, std::vector<int16_t>(cols * s.rows, 0));
    for (int b = 1; b <= static_cast<int>(2 * n); ++b) {
        GDALRasterBand* band = image->GetRasterBand(b);
        // The reverse of the save's numbering: band 5 gives (5 - 1) / 2 = 2 and band 6 gives 6 / 2
        // - 1 = 2.
        const size_t i = static_cast<size_t>(b % 2 == 1 ? (b - 1) / 2 : b / 2 - 1);
        const int unitIndex = SpeedUnitIndex(speedUnits[i]);
        for (int r = 0; r < s.rows; ++r) {
            // A failed row is passed over and does not change the result, which stays 1.
            if (band->RasterIO(GF_Read, 0, r, static_cast<int>(cols), 1, row.data(), static_cast<int>(cols),
                               1, GDT_Float32, 0, 0) != CE_None)
                continue;
            const size_t at = static_cast<size_t>(r) * cols;
            for (size_t c = 0; c < cols; ++c) {
                // Odd bands hold speeds and are converted back to mi/h, except for the no-data
                // marker. Directions lose any fraction in the cast.
                if (b % 2 == 1)
                    s.speedGrids[i][at + c] =
                        row[c] == -9999.0f ? row[c]
                                           : static_cast<float>(converter.ConvertUnits(row[c], unitIndex, 0));
                else
                    s.directionGrids[i][at + c] = static_cast<int16_t>(row[c]);
            }
        }
    }
    return 1;
}

// Mode 0 fills the series and mode 4 the grids. For other modes only the mode itself is set and
// both lists stay empty.
void CRun::FillRunWindInputs(RunWindInputs& wind) const {
    wind.windSource = inputs.windMode;
    wind.series.clear();
    wind.grids.clear();
    if (inputs.windMode == 0) {
        wind.series = GetWindSeries(wind.seriesUnits);
        return;
    }
    if (inputs.windMode == 4)
        FillGriddedWinds(wind);
}

// Sets the source to 4 whatever the run's own mode is, so that a stored series can be used after
// the mode has changed.
void CRun::FillGriddedWinds(RunWindInputs& wind) const {
    wind.windSource = 4;
    wind.grids.clear();
    const VantrelWindGridSeries& s = vantrelWindGrids;
    wind.gridColumns = static_cast<int>(s.columns);
    wind.gridRows = s.rows;
    wind.gridXll = s.west;
    wind.gridYll = s.south;
    wind.gridCellSize = s.cellSize;
    for (int64_t i = 0; i < s.gridCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Stops at the first grid that one of the three lists does not cover, so gridCount may
        // exceed what is stored.
        if (k >= s.speedGrids.size() || k >= s.directionGrids.size() || k >= s.endTimes.size())
            break;
        wind.grids.push_back({s.endTimes[k], s.directionGrids[k], s.speedGrids[k]});
    }
}

int CRun::CreateVantrelWindVectors(CWindVectorTheme& theme, const CTheme* arrival, double east, double west,
                                   double north, double south) const {
    RunWindInputs wind;
    // A stored gridded series is what the vectors were made from, whatever the wind mode is now.
    if (vantrelWindGrids.gridCount > 0)
        FillGriddedWinds(wind);
    else
        FillRunWindInputs(wind);
    wind.arrivalTheme = arrival;
    auto atm = std::make_shared<AtmWinds>();
    // Source 5 can be reached only when no gridded series is stored, because FillGriddedWinds
    // would have set 4.
    if (wind.windSource == 5 && !vantrel.atmFile.empty()) {
        AtmRunContext context;
        context.east = east;
        context.west = west;
        context.north = north;
        context.south = south;
        context.distanceResolution = vantrel.distanceResolution;
        context.burnPeriods = vantrel.burnPeriods;
        // If the file cannot be read, no wind function is set and the theme is still called with
        // the inputs as they are.
        if (atm->Read(context, vantrel.atmFile) == 0) {
            wind.atmosphereUnits = atm->GetUnits();
            // The function holds its own share of the reader, which therefore lives as long as a
            // copy of the function does.
            wind.atmosphereWind = [atm](double minutes, double x, double y, double& speed,
                                        double& direction) {
                return atm->GetWindAt(minutes, x, y, speed, direction);
            };
        }
    }
    return theme.CreateFromRunWindGrids(wind);
}
