#include "Quenlor6/weather/WxStream.h"

#include "engines/inputs/KeywordText.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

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

std::vector<std::string> WxsWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t begin = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > begin)
            words.push_back(line.substr(begin, i - begin));
    }
    return words;
}

// A leading '+' is read as "%d" reads it; a second sign is not.
const char* WxsAfterPlus(const std::string& word) {
    const char* b = word.data();
    if (!word.empty() && *b == '+' && word.size() > 1 && (b[1] == '-' || b[1] == '+'))
        return nullptr;
    return !word.empty() && *b == '+' ? b + 1 : b;
}

// The whole word is one integer: "0x", "7.6" and a number too large for the field are not.
bool WxsWholeNumber(const std::string& word, int& value) {
    const char* b = WxsAfterPlus(word);
    const char* e = word.data() + word.size();
    if (!b)
        return false;
    const auto [end, error] = std::from_chars(b, e, value);
    return error == std::errc() && end == e;
}

// The whole word is one finite decimal number.
bool WxsDecimalNumber(const std::string& word, double& value) {
    const char* b = WxsAfterPlus(word);
    const char* e = word.data() + word.size();
    if (!b)
        return false;
    const auto [end, error] = std::from_chars(b, e, value, std::chars_format::general);
    return error == std::errc() && end == e && std::isfinite(value);
}

// A line whose first word begins with "RAWS:", the record count the writers put before the
// records. Read only when it is the keyword and one whole number of records, nothing after it.
bool WxsIsCountLine(const std::vector<std::string>& words) {
    return !words.empty() && StartsWithNoCase(words[0], "RAWS:");
}
bool ReadRecordCount(const std::vector<std::string>& words, int& count) {
    int number = 0;
    if (words.size() != 2 || words[0].size() != 5 || !WxsWholeNumber(words[1], number) || number < 0)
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

int PrecipitationDecimals(double precipitation, int fewest) {
    // Twelve print any value of a valid stream written with up to twelve as it was written.
    constexpr int Most = 12;
    int decimals = std::clamp(fewest, 0, Most);
    if (!std::isfinite(precipitation))
        return decimals;
    // The fewest decimals at which the value prints back as the very same number.
    for (; decimals < Most; ++decimals) {
        char text[512];
        const auto [end, error] =
            std::to_chars(text, text + sizeof text, precipitation, std::chars_format::fixed, decimals);
        double back = 0;
        if (error != std::errc() ||
            (std::from_chars(text, end, back).ec == std::errc() && back == precipitation))
            break;
    }
    return decimals;
}

int PrecipitationDecimals(const std::vector<WxRecord>& records, int fewest) {
    int decimals = fewest;
    for (const WxRecord& record : records)
        decimals = std::max(decimals, PrecipitationDecimals(record.precipitation, fewest));
    return decimals;
}

int WxRecord::FromLine(const std::string& line) {
    const std::vector<std::string> words = WxsWords(line);
    int date[4] = {};
    int32_t* const wholeValues[] = {&temperature, &relativeHumidity, nullptr,
                                    &windSpeed,   &windDirection,    &cloudCover};
    int count = 0;
    for (; count < 10 && count < static_cast<int>(words.size()); ++count) {
        const std::string& word = words[static_cast<size_t>(count)];
        bool read = false;
        if (count < 4)
            read = WxsWholeNumber(word, date[count]);
        else if (count == 6)
            read = WxsDecimalNumber(word, precipitation);
        else
            read = WxsWholeNumber(word, *wholeValues[count - 4]);
        if (!read)
            break;
    }
    if (count != 10)
        return count;
    // A number after the tenth is a column the record does not have: which one is out of place no
    // line can tell. A word is a note.
    if (words.size() > 10 && quenlor::text::BeginsLikeNumber(words[10]))
        return 11;
    const auto [year, month, day, hhmm] = date;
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
    const size_t namedBefore = unreadLines.size();
    // A header line read in part: a word after its value, or a tail beyond the piece.
    const auto moreAfterValue = [&pieces](size_t i) {
        return WxsWords(pieces[i].text).size() > 2 ||
               (i + 1 < pieces.size() && pieces[i + 1].continued && !WxsWords(pieces[i + 1].text).empty());
    };
    // The first elevation line with a number decides; one whose number is not whole or has more
    // after it, or an elevation line without a number when none follows, would be read wrong.
    const Piece* elevationWithoutValue = nullptr;
    bool elevationGiven = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        int value = 0;
        if (ReadKeywordInt(piece.text, "RAWS_ELEVATION", value)) {
            elevation = value;
            elevationFound = true;
            elevationGiven = true;
            if (!piece.continued) {
                int whole = 0;
                if (!WxsWholeNumber(WxsWords(piece.text)[1], whole))
                    unreadLines.push_back({piece.line, piece.text, WxUnreadLine::ElevationFault});
                else if (moreAfterValue(i))
                    unreadLines.push_back({piece.line, piece.text, WxUnreadLine::TrailingFault});
            }
            break;
        }
        if (!elevationWithoutValue && !piece.continued) {
            const std::vector<std::string> words = WxsWords(piece.text);
            if (!words.empty() && StartsWithNoCase(words[0], "RAWS_ELEVATION"))
                elevationWithoutValue = &piece;
        }
    }
    if (!elevationGiven && elevationWithoutValue)
        unreadLines.push_back(
            {elevationWithoutValue->line, elevationWithoutValue->text, WxUnreadLine::ElevationFault});
    // The first units line with a value decides; one that names neither system or has more after
    // its value, or a units line without a value when none follows, would read a metric stream as
    // English.
    const Piece* unitsWithoutValue = nullptr;
    bool unitsGiven = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        std::string value;
        if (ReadKeywordWord(piece.text, "RAWS_UNITS", value)) {
            const bool metric = StartsWithNoCase(value, "metric");
            if (metric)
                units = WxUnitsMetric;
            if (!piece.continued) {
                if (!metric && !StartsWithNoCase(value, "english"))
                    unreadLines.push_back({piece.line, piece.text, WxUnreadLine::UnitsFault});
                else if (moreAfterValue(i))
                    unreadLines.push_back({piece.line, piece.text, WxUnreadLine::TrailingFault});
            }
            unitsGiven = true;
            break;
        }
        if (!unitsWithoutValue && !piece.continued) {
            const std::vector<std::string> words = WxsWords(piece.text);
            if (!words.empty() && StartsWithNoCase(words[0], "RAWS_UNITS"))
                unitsWithoutValue = &piece;
        }
    }
    if (!unitsGiven && unitsWithoutValue)
        unreadLines.push_back({unitsWithoutValue->line, unitsWithoutValue->text, WxUnreadLine::UnitsFault});
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        WxRecord record;
        if (record.FromLine(piece.text) == 10) {
            records.push_back(record);
            continue;
        }
        if (piece.continued)
            continue;
        const std::vector<std::string> words = WxsWords(piece.text);
        int count = 0;
        if (WxsIsCountLine(words)) {
            if (!ReadRecordCount(words, count) || moreAfterValue(i))
                unreadLines.push_back({piece.line, piece.text, WxUnreadLine::CountFault});
            else if (announcedCount < 0)
                announcedCount = count;
        } else if (BeginsWithNumber(piece.text)) {
            unreadLines.push_back({piece.line, piece.text});
        }
    }
    // Named in the file's order.
    std::stable_sort(unreadLines.begin() + static_cast<long>(namedBefore), unreadLines.end(),
                     [](const WxUnreadLine& a, const WxUnreadLine& b) { return a.line < b.line; });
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
    const auto name = [&text](const WxUnreadLine& unread) {
        std::string quoted = unread.text.substr(0, ShownLineLength);
        if (quoted.size() < unread.text.size())
            quoted += "...";
        text += platform::Format("Line %d %s: %s\n", unread.line, unread.fault, quoted.c_str());
    };
    // A units or count line is always named; of the records' lines, the first few.
    size_t recordLines = 0;
    for (const WxUnreadLine& unread : unreadLines)
        if (unread.fault != WxUnreadLine::RecordFault)
            name(unread);
        else if (++recordLines <= MaxLinesNamed)
            name(unread);
    if (recordLines > MaxLinesNamed)
        text += platform::Format("%d more lines cannot be read as records.\n",
                                 static_cast<int>(recordLines - MaxLinesNamed));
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
