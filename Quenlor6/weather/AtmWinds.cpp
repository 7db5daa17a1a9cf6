/*
 * Reads the wind records of an atmosphere file and answers which wind applies at a time and place.
 * Read finds the units, splits each record line and lets AtmRecord::LoadGrids open and test the
 * two grids before the record joins the list. UpdateTimes turns the dates into minutes from the
 * simulation start and sorts by them. HasWindAtStart and GetWindAt depend on that order, so
 * UpdateTimes must run again after AddRecord or a change of burn periods.
 */
#include "Quenlor6/weather/AtmWinds.h"

#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace {

constexpr int32_t AtmLayerType = 10;

bool IsBlank(char c) {
    // isspace is undefined for most negative values, which a plain char can hold for non-ASCII
    // bytes.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Fields between separators, empty ones dropped, each trimmed.
std::vector<std::string> SplitFields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Emptiness is tested before trimming, so a field made of blanks is kept as an empty
        // string and callers must skip it.
        if (end > start)
            fields.push_back(Trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return fields;
}

// A grid name from a file or the editor: quotes removed, '\' read as '/', a relative name taken
// from the base folder.
std::string ResolveGridPath(std::string path, const std::string& baseFolder) {
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    path = platform::NormalizeStoredPath(path);
    // An empty name stays empty instead of turning into the folder itself, so IsReadableFile
    // rejects it.
    if (!path.empty() && path.front() != '/' && !baseFolder.empty())
        path = platform::JoinPath(baseFolder, path);
    return path;
}

bool IsReadableFile(const std::string& path) {
    return !path.empty() && platform::FileExists(path) && ::access(path.c_str(), R_OK) == 0;
}

} // namespace

AtmRecord::AtmRecord() = default;
AtmRecord::~AtmRecord() = default;

std::string AtmRecord::GetSpeedGridPath() const {
    return speedGrid ? speedPath : std::string();
}
std::string AtmRecord::GetDirectionGridPath() const {
    return directionGrid ? directionPath : std::string();
}

// Returns the code of the first test that fails: readable files, loading, equal dimensions,
// coverage, then cell values. Date and path texts are stored in any case, but the new grids stay
// in local variables until all tests pass, so a failed call leaves the record without grids, even
// if it had some before.
int AtmRecord::LoadGrids(const AtmRunContext& run, int16_t newMonth, int16_t newDay, int16_t hhmm,
                         const std::string& newSpeedPath, const std::string& newDirectionPath,
                         const std::string& baseFolder) {
    month = newMonth;
    day = newDay;
    time = hhmm;
    speedGrid.reset();
    directionGrid.reset();
    speedPath = newSpeedPath;
    speedPath.erase(std::remove(speedPath.begin(), speedPath.end(), '"'), speedPath.end());
    directionPath = newDirectionPath;
    directionPath.erase(std::remove(directionPath.begin(), directionPath.end(), '"'), directionPath.end());

    const std::string speedFile = ResolveGridPath(speedPath, baseFolder);
    if (!IsReadableFile(speedFile))
        return AtmSpeedGridError;
    const std::string directionFile = ResolveGridPath(directionPath, baseFolder);
    if (!IsReadableFile(directionFile))
        return AtmDirectionGridError;

    auto speed = std::make_unique<CTheme>();
    if (speed->LoadGridFile(AtmLayerType, speedFile) <= 0)
        return AtmSpeedGridError;
    auto direction = std::make_unique<CTheme>();
    if (direction->LoadGridFile(AtmLayerType, directionFile) <= 0)
        return AtmDirectionGridError;

    // The value loop below reads both grids with the columns and rows of the speed grid, so they
    // must agree before it runs.
    if (speed->CellWidth != direction->CellWidth || speed->West != direction->West ||
        speed->South != direction->South || speed->Columns != direction->Columns ||
        speed->Rows != direction->Rows)
        return AtmDimensionMismatch;

    // Each edge may fall short by a third of the resolution: with 30, a west edge up to 10 inside
    // the run's still passes.
    const double tolerance = run.distanceResolution / 3.0;
    if (speed->West > run.west + tolerance || speed->East < run.east - tolerance ||
        speed->South > run.south + tolerance || speed->North < run.north - tolerance)
        return AtmCoverageError;

    std::vector<float> speeds(static_cast<size_t>(speed->Columns));
    std::vector<float> directions(static_cast<size_t>(speed->Columns));
    for (int32_t r = 0; r < speed->Rows; ++r) {
        speed->ReadRow(r, 0, speed->Columns, speeds.data());
        direction->ReadRow(r, 0, speed->Columns, directions.data());
        // Negative values count as NODATA before the upper limits are tested, so -1 reports NODATA
        // and 301 an invalid speed. The negated comparisons also refuse NaN, which is neither
        // below 0 nor at most 300.
        for (size_t c = 0; c < speeds.size(); ++c) {
            if (speeds[c] < 0)
                return AtmSpeedNoData;
            if (directions[c] < 0)
                return AtmDirectionNoData;
            if (!(speeds[c] <= 300))
                return AtmSpeedInvalid;
            if (!(directions[c] <= 360))
                return AtmDirectionInvalid;
        }
    }
    speedGrid = std::move(speed);
    directionGrid = std::move(direction);
    return AtmOk;
}

AtmWinds::~AtmWinds() {
    while (!records.empty())
        records.pop_back();
}

// The code is the index into the table, so the texts must stay in the order of the error codes.
std::string AtmWinds::GetErrorText(int code) {
    static const char* const texts[] = {"ATM OK",
                                        "Error creating Wind Speed grid",
                                        "Error creating Wind Direction grid",
                                        "Speed and Direction grid dimension mismatch",
                                        "Grids do not cover Analysis Area",
                                        "Wind Speed Grid contains NODATA value(s)",
                                        "Wind Direction Grid contains NODATA value(s)",
                                        "Wind Speed Grid contains invalid value(s)",
                                        "Wind Direction Grid contains invalid value(s)",
                                        "Error opening ATM file",
                                        "Month can not be blank",
                                        "Day can not be blank",
                                        "Time (hhmm) can not be blank",
                                        "No Wind Speed file selected",
                                        "No Wind Direction file selected"};
    if (code < 0 || code >= static_cast<int>(std::size(texts)))
        return "Unknown Error";
    return texts[code];
}

void AtmWinds::AddRecord(std::unique_ptr<AtmRecord> record) {
    if (record)
        records.push_back(std::move(record));
}

std::vector<AtmRecord*> AtmWinds::GetRecords() const {
    std::vector<AtmRecord*> list;
    list.reserve(records.size());
    for (const auto& r : records)
        list.push_back(r.get());
    return list;
}

// Minutes from the start of the first burn period, negative before it. A month below the starting
// month is taken as next year's: with a start on 12/30 at hour 10, a record of 1/1 0000 counts as
// day 366 and gives 2280 minutes, or 38 hours. Without burn periods nothing is subtracted.
int32_t AtmWinds::RecordMinutes(const std::vector<BurnPeriod>& burnPeriods, int month, int day, int hhmm) {
    int baseMonth = 1;
    int64_t base = 0;
    if (!burnPeriods.empty()) {
        const BurnPeriod& first = burnPeriods.front();
        baseMonth = first.month;
        base = (static_cast<int64_t>(DaysBeforeMonth(first.month)) + first.day) * 1440 + first.startHour * 60;
    }
    int64_t dayNumber = DaysBeforeMonth(month) + day;
    if (month < baseMonth)
        dayNumber += 365;
    return static_cast<int32_t>(dayNumber * 1440 + (hhmm / 100) * 60 + hhmm % 100 - base);
}

void AtmWinds::UpdateTimes(const AtmRunContext& run) {
    for (auto& r : records)
        r->SetMinutes(RecordMinutes(run.burnPeriods, r->GetMonth(), r->GetDay(), r->GetTime()));
    // Records of the same minute keep their order, so GetWindAt picks the last of them.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->GetMinutes() < b->GetMinutes(); });
}

bool AtmWinds::HasWindAtStart() const {
    // After sorting the first record is the earliest, so it alone decides; one at exactly minute 0
    // counts.
    return !records.empty() && records.front()->GetMinutes() <= 0;
}

// Uses the latest record that has started, without blending: with records at 0, 120 and 300,
// minute 200 takes 120 and minute 300 takes 300. A time before the first record takes the first
// one. On false both outputs are 0.
bool AtmWinds::GetWindAt(double minutes, double x, double y, double& speed, double& direction) const {
    speed = 0;
    direction = 0;
    if (records.empty())
        return false;
    const AtmRecord* chosen = records.front().get();
    for (const auto& r : records) {
        if (r->GetMinutes() > minutes)
            break;
        chosen = r.get();
    }
    if (!chosen->GetSpeedGrid() || !chosen->GetDirectionGrid())
        return false;
    speed = chosen->GetSpeedGrid()->GetValueAt(x, y);
    direction = chosen->GetDirectionGrid()->GetValueAt(x, y);
    return true;
}

int AtmWinds::Read(const AtmRunContext& run, const std::string& path) {
    const auto lines = platform::ReadAllLines(path);
    if (!lines)
        return AtmFileOpenError;
    const std::string folder = platform::GetFolder(platform::NormalizeStoredPath(path));

    // The first line that begins with either word in capitals sets the units; without one, units
    // keeps its value.
    for (const std::string& line : *lines) {
        char word[16] = {};
        if (platform::CScan(line, "%15s", word) != 1)
            continue;
        const std::string first = word;
        if (first == "METRIC" || first == "ENGLISH") {
            units = first == "METRIC" ? 1 : 0;
            break;
        }
    }

    for (const std::string& line : *lines) {
        int month = 0, day = 0, hhmm = 0;
        // No word can be longer than its line, so these buffers hold whatever the unbounded %s
        // reads.
        std::vector<char> speedWord(line.size() + 1), directionWord(line.size() + 1);
        // Serves only as a filter: header lines fail at the first number, and the two words are
        // dropped because %s would cut a quoted name at its first space.
        if (platform::CScan(line, "%d %d %d %s %s", &month, &day, &hhmm, speedWord.data(),
                            directionWord.data()) != 5)
            continue;
        std::string speedPath, directionPath;
        SplitAtmGridPaths(line, speedPath, directionPath);
        auto record = std::make_unique<AtmRecord>();
        const int code = record->LoadGrids(run, static_cast<int16_t>(month), static_cast<int16_t>(day),
                                           static_cast<int16_t>(hhmm), speedPath, directionPath, folder);
        if (code != AtmOk)
            return code;
        records.push_back(std::move(record));
    }
    UpdateTimes(run);
    return AtmOk;
}

// From 8 5 1200 "my speed.asc" "dir.asc" the part after the third space is split at the quotes
// into my speed.asc, an empty field for the gap, and dir.asc. The first becomes the speed path and
// the next non-empty one the direction path. Without quotes the split is at spaces, so a name
// cannot contain one. An odd number of quotes clears both paths and returns 0.
int SplitAtmGridPaths(const std::string& line, std::string& speedPath, std::string& directionPath) {
    size_t pos = 0;
    int spaces = 0;
    while (pos < line.size() && spaces < 3)
        if (line[pos++] == ' ')
            ++spaces;
    const std::string part = Trim(spaces == 3 ? line.substr(pos) : std::string());
    const auto quotes = std::count(part.begin(), part.end(), '"');
    if (quotes % 2 != 0) {
        speedPath.clear();
        directionPath.clear();
        return 0;
    }
    const std::vector<std::string> fields = SplitFields(part, quotes > 0 ? '"' : ' ');
    if (quotes > 0 ? !fields.empty() : fields.size() >= 2) {
        speedPath = fields[0];
        for (size_t i = 1; i < fields.size(); ++i)
            if (!fields[i].empty()) {
                directionPath = fields[i];
                break;
            }
    }
    return 2;
}
