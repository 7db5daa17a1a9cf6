#include "Quenlor6/weather/WxStream.h"

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <cctype>

using platform::OleDateTime;

namespace {

// Lines are read in pieces of this size; a longer line arrives as several lines.
constexpr size_t WxsLinePiece = 159;
// A message names this many lines that cannot be read, each cut to this length.
constexpr size_t MaxLinesNamed = 10;
constexpr size_t ShownLineLength = 80;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// "%s %d": a keyword and an integer, the keyword beginning with the given word in any case.
bool ReadKeywordInt(const std::string& line, const char* keyword, int& value) {
    char word[160] = {};
    int number = 0;
    if (platform::CScan(line, "%159s %d", word, &number) != 2)
        return false;
    if (!StartsWithNoCase(word, keyword))
        return false;
    value = number;
    return true;
}

// "%s %s": a keyword and a value word.
bool ReadKeywordWord(const std::string& line, const char* keyword, std::string& value) {
    char word[160] = {};
    char second[160] = {};
    if (platform::CScan(line, "%159s %159s", word, second) != 2)
        return false;
    if (!StartsWithNoCase(word, keyword))
        return false;
    value = second;
    return true;
}

// "RAWS: %d", the record count the writers put before the records.
bool ReadRecordCount(const std::string& line, int& count) {
    char word[160] = {};
    int number = 0;
    if (platform::CScan(line, "%159s %d", word, &number) != 2)
        return false;
    const std::string keyword = word;
    if (keyword.size() != 5 || !StartsWithNoCase(keyword, "RAWS:"))
        return false;
    count = number;
    return true;
}

// A record line begins with its year; header, comment and blank lines do not begin with a number.
bool BeginsWithNumber(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

// Measured from the stored day numbers whatever their status: a record with an impossible date
// still has to sit within three hours of its neighbours.
long WholeHoursBetween(const OleDateTime& from, const OleDateTime& to) {
    const platform::OleDateTimeSpan span(to.GetContinuousDays() - from.GetContinuousDays());
    return static_cast<long>(span.GetTotalHours());
}

std::string PairText(const char* format, size_t i, const WxRecord& a, const WxRecord& b) {
    return platform::Format(format, static_cast<int>(i), static_cast<int>(i + 1), a.time.GetYear(),
                            a.time.GetMonth(), a.time.GetDay(), a.time.GetHour(), a.time.GetMinute(),
                            b.time.GetYear(), b.time.GetMonth(), b.time.GetDay(), b.time.GetHour(),
                            b.time.GetMinute());
}

} // namespace

int WxRecord::FromLine(const std::string& line) {
    int year = 0, month = 0, day = 0, hhmm = 0;
    const int count =
        platform::CScan(line, "%d %d %d %d %d %d %lf %d %d %d", &year, &month, &day, &hhmm, &temperature,
                        &relativeHumidity, &precipitation, &windSpeed, &windDirection, &cloudCover);
    if (count != 10)
        return std::max(count, 0);
    time = OleDateTime(year, month, day, hhmm / 100, hhmm % 100, 0);
    lineDate = {year, month, day, hhmm};
    return count;
}

void WxStream::ReadLines(const std::vector<std::string>& lines) {
    std::vector<Piece> pieces;
    pieces.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        pieces.push_back({lines[i], static_cast<int>(i) + 1, false});
    ReadPieces(pieces);
}

void WxStream::ReadPieces(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        int value = 0;
        if (ReadKeywordInt(piece.text, "RAWS_ELEVATION", value)) {
            elevation = value;
            elevationFound = true;
            break;
        }
    }
    for (const Piece& piece : pieces) {
        std::string value;
        if (ReadKeywordWord(piece.text, "RAWS_UNITS", value)) {
            if (StartsWithNoCase(value, "metric"))
                units = WxUnitsMetric;
            break;
        }
    }
    for (const Piece& piece : pieces) {
        WxRecord record;
        if (record.FromLine(piece.text) == 10) {
            records.push_back(record);
            continue;
        }
        if (piece.continued)
            continue;
        int count = 0;
        if (announcedCount < 0 && ReadRecordCount(piece.text, count))
            announcedCount = count;
        else if (BeginsWithNumber(piece.text))
            unreadLines.push_back({piece.line, piece.text});
    }
}

int WxStream::Read(const std::string& path) {
    elevationFound = false;
    loaded = false;
    openFailure.clear();
    platform::LineReader reader;
    std::string why;
    if (!reader.Open(path, &why)) {
        if (!path.empty())
            openFailure = platform::IsOtherThanRegularFile(path) ? platform::NotRegularFileText(path)
                                                                 : platform::FileFailureText(path, why);
        return -1;
    }
    std::vector<Piece> pieces;
    std::string line;
    int number = 1;
    bool continued = false;
    while (reader.ReadLine(line, WxsLinePiece)) {
        // A piece as long as a piece holds no line end: the line goes on in the next one.
        const bool goesOn = line.size() >= WxsLinePiece;
        pieces.push_back({line, number, continued});
        continued = goesOn;
        if (!goesOn)
            ++number;
    }
    if (reader.Failed()) {
        openFailure = platform::FileFailureText(path, "the file could not be read");
        return -1; // a folder opens like a file and fails only when read
    }
    ReadPieces(pieces);
    loaded = true;
    return static_cast<int>(records.size());
}

bool WxStream::HasReadProblems() const {
    return !unreadLines.empty() ||
           (announcedCount >= 0 && announcedCount != static_cast<int>(records.size()));
}

std::string WxStream::ReadProblemsText() const {
    std::string text;
    const size_t shown = std::min(unreadLines.size(), MaxLinesNamed);
    for (size_t i = 0; i < shown; ++i) {
        const WxUnreadLine& unread = unreadLines[i];
        std::string quoted = unread.text.substr(0, ShownLineLength);
        if (quoted.size() < unread.text.size())
            quoted += "...";
        text += platform::Format("Line %d cannot be read as a record: %s\n", unread.line, quoted.c_str());
    }
    if (unreadLines.size() > shown)
        text += platform::Format("%d more lines cannot be read as records.\n",
                                 static_cast<int>(unreadLines.size() - shown));
    if (announcedCount >= 0 && announcedCount != static_cast<int>(records.size()))
        text += platform::Format("The RAWS: line announces %d records; %d could be read.\n", announcedCount,
                                 static_cast<int>(records.size()));
    if (!text.empty())
        text.pop_back();
    return text;
}

int WxStream::CheckSequence(std::string& message) const {
    for (size_t i = 1; i < records.size(); ++i) {
        const WxRecord& previous = records[i - 1];
        const WxRecord& current = records[i];
        if (current.time < previous.time || current.time == previous.time) {
            message =
                PairText("Error, records %d and %d are non-sequential\n %d %d %d : %02d%02d - %d %d %d : "
                         "%02d%02d",
                         i, previous, current);
            return static_cast<int>(i);
        }
    }
    return -1;
}

int WxStream::CheckGaps(std::string& message) const {
    for (size_t i = 1; i < records.size(); ++i) {
        if (WholeHoursBetween(records[i - 1].time, records[i].time) > 3) {
            // A date read from a line that is no calendar date has no hours to measure: it is the
            // fault, named as the line wrote it.
            for (const size_t r : {i, i - 1})
                if (!records[r].time.IsValid() && records[r].lineDate != std::array<int, 4>{}) {
                    const auto& d = records[r].lineDate;
                    message =
                        platform::Format("Error, record %d has an impossible date or time\n %d %d %d : %04d",
                                         static_cast<int>(r + 1), d[0], d[1], d[2], d[3]);
                    return static_cast<int>(r);
                }
            message =
                PairText("Error, records %d and %d exceed 3 hours span\n %d %d %d : %02d%02d - %d %d %d : "
                         "%02d%02d ",
                         i, records[i - 1], records[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

int WxStream::Validate(std::string& message) const {
    if (!openFailure.empty()) {
        message = openFailure;
        return 0;
    }
    if (HasReadProblems()) {
        message = ReadProblemsText();
        return 0;
    }
    if (records.empty()) {
        message = "No Records in WXS";
        return 0;
    }
    int result = CheckSequence(message);
    if (result >= 0)
        return result;
    result = CheckGaps(message);
    if (result >= 0)
        return result;

    const bool metric = IsMetric();
    const int minTemp = metric ? -60 : -76;
    const int maxTemp = metric ? 60 : 140;
    const double maxPrecip = metric ? 508.0 : 20.0;
    const int maxSpeed = metric ? 159 : 99;
    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i) {
        const int t = records[i].temperature;
        if (t < minTemp || t > maxTemp) {
            message = platform::Format("Error, record %d, temperature %d is invalid. Valid range is %d - %d",
                                       i + 1, t, minTemp, maxTemp);
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int rh = records[i].relativeHumidity;
        if (rh < 1 || rh > 100) {
            message =
                platform::Format("Error, record %d, RH %d is invalid, valid range is 1 - 100", i + 1, rh);
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        const double p = records[i].precipitation;
        if (p < 0.0 || p > maxPrecip) {
            message =
                platform::Format("Error, record %d, Precipiation %.3f is invalid, valid range is 0 - %.0f",
                                 i + 1, p, maxPrecip);
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int s = records[i].windSpeed;
        if (s < 0 || s > maxSpeed) {
            message = platform::Format("Error, record %d, Wind Speed %d is invalid, valid range is 0 - %d",
                                       i + 1, s, maxSpeed);
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int d = records[i].windDirection;
        if (d < 0 || d > 360) {
            message = platform::Format(
                "Error, record %d, Wind Direction %d is invalid, valid range is 0 - 360", i + 1, d);
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int c = records[i].cloudCover;
        if (c < 0 || c > 100) {
            message = platform::Format("Error, record %d, Cloud Cover %d is invalid, valid range is 0 - 100",
                                       i + 1, c);
            return i;
        }
    }
    return -1;
}

bool WxStream::GetPeriod(OleDateTime& first, OleDateTime& last, std::string& message) const {
    first.SetStatus(OleDateTime::Invalid);
    last.SetStatus(OleDateTime::Invalid);
    if (Validate(message) >= 0)
        return false;
    message.clear();
    first = records.front().time;
    last = records.back().time;
    return true;
}
