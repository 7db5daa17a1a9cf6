// The checks every answer passes before it replaces a file: read whole, a stream the main
// program takes, and hours that cover the period asked for or are named.

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace wxanswer {

// Blanks are trimmed from both ends first, so that what is left has to be the number and nothing
// more. The caller must look at the result before the value: "12abc" returns false, yet from_chars
// has by then put 12 into value.
bool ReadWholeNumber(std::string_view text, double& value) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // from_chars takes a minus but no plus: a plus is dropped, and a sign after it is a second one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    // Reached by a text of blanks alone and by a lone "+", whose sign was dropped above.
    if (text.empty())
        return false;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three conditions, since each lets something through alone: "1.2.3" parses without an error
    // but stops at the second point, a number too large for a double is reported as an error, and
    // "inf" or "nan" is taken whole by from_chars and is stopped by isfinite.
    return problem == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// No weather value comes near this: a larger one is damage, not weather.
constexpr double LargestValue = 1e6;

bool ReadFieldNumber(std::string_view text, double& value) {
    // The bound is exclusive on both sides: 999999.5 passes, while 1000000 and -1000000 do not.
    // ReadFieldInt relies on it for its cast.
    return ReadWholeNumber(text, value) && std::fabs(value) < LargestValue;
}

// On a refusal value keeps what it held before, because the number is read into a local first.
bool ReadFieldInt(std::string_view text, int32_t& value) {
    double number = 0;
    if (!ReadFieldNumber(text, number))
        return false;
    // Truncation goes toward zero, so 3.7 gives 3 and -3.7 gives -3. The cast cannot overflow:
    // ReadFieldNumber has already limited the number to less than a million either way.
    value = static_cast<int32_t>(std::trunc(number));
    return true;
}

// The difference is in days, so times 24 gives hours. The added 1/7200 hour is half a second: it
// keeps a difference stored as 2.9999999 hours from being floored to 2. With the times exchanged
// the result is negative and rounds away from zero: 01:00 to 03:30 gives 2, 03:30 to 01:00 gives
// -3.
long WholeHoursFrom(const OleDateTime& from, const OleDateTime& to) {
    return static_cast<long>(std::floor((to - from).GetSpan() * 24.0 + 1.0 / 7200.0));
}

// Minutes and seconds are dropped, not rounded: 13:47 becomes 13:00. The period checks compare
// hours, so both sides have to be cut the same way.
OleDateTime HourOf(const OleDateTime& time) {
    return OleDateTime(time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(), 0, 0);
}

// The span counts days, hence the division. Negative hours go back, as the checks do with -1 to
// name the last hour before a record.
OleDateTime AddHours(const OleDateTime& time, double hours) {
    return time + OleDateTimeSpan(hours / 24.0);
}

std::string TimeText(const OleDateTime& t) {
    return platform::Format("%04d-%02d-%02d %02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                            t.GetMinute());
}

std::string HoursText(const OleDateTime& from, const OleDateTime& to) {
    return from == to ? "the hour " + TimeText(from)
                      : "the hours from " + TimeText(from) + " to " + TimeText(to);
}

std::string MissingText(const OleDateTime& from, const OleDateTime& to) {
    return HoursText(from, to) + (from == to ? " is missing" : " are missing");
}

// The bound counts bytes: the first 100 are shown, and "..." tells that more followed. A tab
// becomes a question mark too, and a character of several UTF-8 bytes becomes one question mark
// for each byte.
std::string ShownLine(const std::string& line) {
    std::string shown;
    for (char c : line.substr(0, 100))
        shown += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c;
    return line.size() > 100 ? shown + "..." : shown;
}

// Walks from line end to line end until the wanted line begins. A number past the last line gives
// an empty text, and 0 gives the first line, as the loop then does not run.
std::string AnswerLine(const std::string& text, size_t number) {
    size_t begin = 0;
    for (size_t n = 1; n < number && begin != std::string::npos; ++n) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos)
            ++begin;
    }
    // A begin equal to the text's size is let through: it is the empty line after a final line
    // end, and substr accepts that position.
    if (begin == std::string::npos || begin > text.size())
        return {};
    const size_t end = text.find('\n', begin);
    std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool SaveText(const std::string& path, const std::string& text, std::string& failure) {
    platform::CrlfWriter out;
    // Commit decides whether the save succeeded. A failed open and a failed commit both fall
    // through to the same failure text, so the caller has one place to look for the reason.
    if (out.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit)) {
        out.WriteBytes(text.data(), text.size());
        if (out.Commit())
            return true;
    }
    failure = out.FailureText();
    return false;
}

} // namespace wxanswer

using namespace wxanswer;

namespace {

// The column header of a weather stream, as the tool and the point-forecast service write it.
const char* const StreamColumns[] = {"Year", "Mth",     "Day",     "Time",    "Temp",
                                     "RH",   "HrlyPcp", "WindSpd", "WindDir", "CloudCov"};
// The same names in the same order as StreamColumns, for showing in refusals. A change to one has
// to be made in the other, or a refusal would describe another header than the one compared.
constexpr const char* StreamColumnsText = "Year Mth Day Time Temp RH HrlyPcp WindSpd WindDir CloudCov";

// Splits at runs of blanks of any length, so the columns need not be aligned. A blank line gives
// no words, which is how CheckStreamLines recognises one.
std::vector<std::string> StreamWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The sizes are compared first because std::equal takes b's length on trust. The casts matter as
// well: tolower is undefined for the negative values that a char above 0x7f can have.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A text shorter than the prefix gives a shorter head, and the size comparison in SameNoCase then
// makes the answer false.
bool BeginsNoCase(const std::string& text, const char* prefix) {
    const std::string head = text.substr(0, std::char_traits<char>::length(prefix));
    return SameNoCase(head, prefix);
}

// A record's value read whole: a whole number, or for the precipitation any decimal one.
bool IsRecordValue(const std::string& word, bool decimal) {
    double value = 0;
    if (decimal)
        return ReadWholeNumber(word, value);
    // Index of the first digit: 1 after a sign, otherwise 0. The size test below refuses a sign
    // standing alone, as "-" has size 1 and needs more than 1. "+5" passes, while "5.0" fails at
    // its point.
    const size_t digits = word[0] == '-' || word[0] == '+' ? 1 : 0;
    return word.size() > digits &&
           std::all_of(word.begin() + static_cast<long>(digits), word.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// Keeps the fault and the line apart as well as joined in the full message. The message says that
// nothing was written, so a caller must give up the answer after this, as AnswerIsWhole does by
// returning false.
void WxRequest::Damaged(const std::string& what, const std::string& shownLine) {
    answerFault = what;
    answerFaultLine = shownLine;
    answerProblem = what + ", so nothing was written:\n\n" + shownLine;
}

// One pass over the bytes, with number and begin following the current line for the messages.
// Bytes from 0x80 up are accepted, and so is an empty answer. The check for a final line end
// applies only when lineText is set, as other answers may end without one.
bool WxRequest::AnswerIsWhole(const std::string& answer, bool lineText, const std::string& label) {
    size_t number = 1, begin = 0;
    for (size_t i = 0; i < answer.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(answer[i]);
        if (c == '\n') {
            ++number;
            begin = i + 1;
            continue;
        }
        // A carriage return counts as part of a line end only directly before a line feed. One
        // standing elsewhere, or as the very last byte, is refused as a control byte.
        const bool lineEnd = c == '\r' && i + 1 < answer.size() && answer[i + 1] == '\n';
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7f) {
            Damaged(platform::Format("Line %d of the %s's answer holds a NUL or other control byte",
                                     static_cast<int>(number), label.c_str()),
                    ShownLine(AnswerLine(answer, number)));
            return false;
        }
    }
    // Each line of such an answer must be closed. Without this test a last record cut from "120"
    // to "12" would still read as a number and be taken for a real value.
    if (lineText && !answer.empty() && answer.back() != '\n') {
        Damaged(platform::Format("Line %d of the %s's answer has no line end: the answer was cut short",
                                 static_cast<int>(number), label.c_str()),
                ShownLine(answer.substr(begin)));
        return false;
    }
    return true;
}

// Goes by the id passed in and not by the request's own source, because one stream can be made of
// two answers: the messages then have to name the forecast service beside the source that was
// asked.
std::string WxRequest::SourceLabel(int sourceid) const {
    std::string label;
    switch (sourceid) {
    case WxSourcePointForecast:
        label = "point-forecast service";
        break;
    case WxSourceObservationArchive:
        label = "station archive";
        break;
    case WxSourceSynoptic:
        label = "station-data service";
        break;
    default:
        label = "forecast service";
        break;
    }
    // The configured name too, when this request's source is the one meant.
    if (source && source->sourceid == sourceid && !source->name.empty())
        label += " \"" + ShownLine(source->name) + "\"";
    return label;
}

// Gives the present hour at the station as a range. With a known clock both ends are equal: 10:30
// UTC at an offset of -300 minutes is 05:30, so 05:00. With an unknown clock earliest is the hour
// that has come everywhere and latest the hour that has come somewhere. Callers refuse hours by
// earliest and expect no observation after latest.
void WxRequest::PresentHours(OleDateTime& earliest, OleDateTime& latest) const {
    const OleDateTime utc = presentUtc ? *presentUtc : wxzone::UtcNow();
    auto shifted = [&utc](int minutes) { return HourOf(utc + OleDateTimeSpan(minutes / 1440.0)); };
    if (clockFrom == ClockFrom::Unknown) {
        earliest = shifted(wxzone::WidestWestMinutes);
        latest = shifted(wxzone::WidestEastMinutes);
    } else {
        earliest = latest = shifted(clockOffsetMinutes);
    }
}

std::string WxRequest::UnknownZoneText() const {
    return stationTimeZone.empty() ? std::string("its station list gives none")
                                   : "its station list gives \"" + ShownLine(stationTimeZone) +
                                         "\", which the system's zone database does not hold whole";
}

// Remembers one name and its result, a failed search included, so that asking again for the same
// name costs nothing. The pointer leads into lookedUpZone: it holds until another name is asked
// for or a new ConvertingAnswers resets the lookup, so it must not be stored.
const wxzone::Zone* WxRequest::ZoneNamed(const std::string& name) const {
    if (!lookedUpZoneName || *lookedUpZoneName != name) {
        lookedUpZoneName = name;
        lookedUpZone = wxzone::Zone::Find(name);
    }
    return lookedUpZone ? &*lookedUpZone : nullptr;
}

// The clock is set to Unknown first, so each way out before the end leaves it unknown and not with
// the state of an earlier answer. clockOffsetMinutes has a meaning only while clockFrom is not
// Unknown.
void WxRequest::UseStationZone() {
    clockFrom = ClockFrom::Unknown;
    if (stationTimeZone.empty())
        return;
    const wxzone::Zone* zone = ZoneNamed(stationTimeZone);
    const OleDateTime utc = presentUtc ? *presentUtc : wxzone::UtcNow();
    // The offset is the one in force at the present moment. It serves to place the present hour on
    // the station's clock; a record on the other side of a clock change can have another one,
    // which is why records carry their own.
    if (const std::optional<int> offset = zone ? zone->OffsetMinutes(utc) : std::nullopt) {
        clockFrom = ClockFrom::StationZone;
        clockOffsetMinutes = *offset;
    }
}

// Writes the records without the checks of WriteCheckedWxs. Returns 1 when the file was saved and
// -3 when it was not; the reason stays in the local text.
int WxRequest::WriteWxs(const std::vector<WxObservation>& list) const {
    std::string failure;
    return SaveText(outputPath, FormatWxs(list, elevation, gustWinds != 0, startTime), failure) ? 1 : -3;
}

int WxRequest::WriteCheckedWxs(const std::vector<WxObservation>& list) {
    // The records the writer keeps, with where each was read.
    std::vector<AnswerPlace> places;
    // The hours given twice, by the answer that gave them.
    std::vector<std::pair<bool, std::string>> repeated;
    std::string across;
    // This condition has to skip the same records that FormatWxs leaves out for lying before
    // startTime. WriteCheckedText takes places[i] as the origin of record i, so one place too many
    // would make a refusal show the wrong line.
    for (const WxObservation& record : list)
        if (!(record.time.IsValid() && startTime.IsValid() && record.time < startTime)) {
            places.push_back({record.answerLine, record.fromForecast, record.utcOffsetMinutes});
            if (record.repeatedAcrossAnswers)
                across = TimeText(record.time);
            else if (record.repeatedHour) {
                // Neighbouring hours of the same answer are gathered into one sentence; a new
                // entry begins when the other answer gave the hour. Two hours from the source
                // followed by one from the forecast make two entries, the first with two times.
                if (repeated.empty() || repeated.back().first != record.fromForecast)
                    repeated.emplace_back(record.fromForecast, TimeText(record.time));
                else
                    repeated.back().second += ", " + TimeText(record.time);
            }
        }
    const int written = WriteCheckedText(FormatWxs(list, elevation, gustWinds != 0, startTime), places);
    // Cleared after the write, not before, since WriteCheckedText can set this text itself. Here
    // it is built from the records' own flags, and it stays empty when nothing was written.
    repeatedHours.clear();
    if (written == 1)
        for (const auto& [forecast, hours] : repeated) {
            // The -1 is not looked up: without a source RepeatedHoursText says plainly "service"
            // and leaves the id aside.
            const int sourceid = forecast ? WxSourceForecastDwml : (source ? source->sourceid : -1);
            repeatedHours += (repeatedHours.empty() ? "" : " ") + RepeatedHoursText(sourceid, hours);
        }
    if (written == 1 && !across.empty() && source)
        repeatedHours +=
            (repeatedHours.empty() ? "" : " ") + std::string("The ") + SourceLabel(source->sourceid) +
            "'s answer ends at " + across + " on daylight time, and " + "the " +
            SourceLabel(WxSourceForecastDwml) + "'s answer gives that hour again on " +
            "standard time, as the clock repeats an hour when daylight time ends: the stream keeps " +
            "the forecast's reading with the precipitation of both, one record an hour.";
    return written;
}

std::string WxRequest::RepeatedHoursText(int sourceid, const std::string& hours) const {
    return "The " + (source ? SourceLabel(sourceid) : std::string("service")) + "'s answer gives " + hours +
           " twice, as the clock repeats an hour when daylight time ends: the stream keeps the later "
           "reading (on standard time) with the precipitation of both, one record an hour.";
}

// Adds to a refusal the line of the answer that the record came from. A point-forecast stream is
// the answer itself, so recordLines leads straight to the line; a converted stream has lines of
// its own, and places leads back to the answer. The record index counts from 0 and is shown from
// 1. When the origin is not known, the result is empty and the refusal stands without it.
std::string WxRequest::RecordPlaceText(int record, const std::vector<AnswerPlace>& places) const {
    const bool point = source && source->sourceid == WxSourcePointForecast && answerText;
    const size_t index = static_cast<size_t>(record);
    if (point && index < recordLines.size())
        return platform::Format("\n\nRecord %d is line %d of the %s's answer:\n\n", record + 1,
                                recordLines[index], SourceLabel(WxSourcePointForecast).c_str()) +
               ShownLine(AnswerLine(*answerText, static_cast<size_t>(recordLines[index])));
    if (index >= places.size() || places[index].line <= 0 || !source)
        return {};
    // A converted stream may mix two answers, and the line number counts within the one that gave
    // the record. Either pointer is null when no such answer is being converted.
    const std::string* text = places[index].forecast ? forecastText : answerText;
    if (!text)
        return {};
    const std::string label = SourceLabel(places[index].forecast ? WxSourceForecastDwml : source->sourceid);
    return platform::Format("\n\nRecord %d comes from line %d of the %s's answer:\n\n", record + 1,
                            places[index].line, label.c_str()) +
           ShownLine(AnswerLine(*text, static_cast<size_t>(places[index].line)));
}

// Returns 1 when the file was replaced. StreamNotWhole and StreamNotUsable leave their reason in
// streamProblem, SaveFailed leaves it in saveProblem. The notes on missing hours and on the period
// are cleared first, so that those of an earlier stream do not stay beside a new refusal.
int WxRequest::WriteCheckedText(const std::string& text, const std::vector<AnswerPlace>& places) {
    missingHours.clear();
    periodNote.clear();
    // Every line is read whole first: a line the reader would take in part must not reach its
    // checks as a record of other values.
    if (!CheckStreamLines(text))
        return StreamNotWhole;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are kept as well, so that lines[n - 1] is line n, the way CheckStreamLines
        // counts for recordLines.
        lines.push_back(line);
    }
    // Only a stream that the main program's reader takes is written.
    WxStream stream;
    stream.ReadLines(lines);
    // The main program holds one record an hour: a point-forecast stream's hour given twice is
    // written once. Its other lines are saved as they came.
    std::vector<bool> keptLines;
    const std::vector<OleDateTime> merged = MergePointHoursGivenTwice(stream, lines, keptLines);
    // Filled only when hours were merged. The kept lines then all get CR LF, whatever line end
    // they came with; without a merge the text itself is saved byte for byte.
    std::string saved;
    if (!merged.empty())
        for (size_t i = 0; i < lines.size(); ++i)
            if (keptLines[i])
                saved += lines[i] + "\r\n";
    // The result is the index of the refused record, or -1 when the whole stream is accepted.
    // Validate writes its reason into streamProblem, and the place of the record is added behind
    // it.
    const int refused = stream.Validate(streamProblem);
    if (refused != -1) {
        streamProblem += RecordPlaceText(refused, places);
        return StreamNotUsable;
    }
    // CheckStreamLines looks at the form of the values and not at the calendar. An invalid time
    // has to be stopped here, because all that follows subtracts and compares the times.
    for (size_t i = 0; i < stream.records.size(); ++i)
        if (!stream.records[i].time.IsValid()) {
            const int number = i < recordLines.size() ? recordLines[i] : 0;
            const std::string what = source && source->sourceid == WxSourcePointForecast
                                         ? "the " + SourceLabel(WxSourcePointForecast) + "'s answer"
                                         : std::string("the stream");
            streamProblem =
                platform::Format("Line %d of %s holds a date or time that is not in the calendar, "
                                 "so nothing was written:\n\n",
                                 number, what.c_str()) +
                ShownLine(number > 0 ? lines[static_cast<size_t>(number) - 1] : std::string());
            return StreamNotWhole;
        }
    std::vector<OleDateTime> times;
    for (const WxRecord& record : stream.records)
        times.push_back(record.time);
    // The last record's offset from UTC, when known, counts the hours after it as real ones.
    const std::optional<int> backOffset =
        places.size() == times.size() && !places.empty() ? places.back().offsetMinutes : std::nullopt;
    // The first record's offset, on the same condition. When the counts differ, a place cannot be
    // matched to its record, and both offsets are left unknown sooner than taken from the wrong
    // one.
    const std::optional<int> frontOffset =
        places.size() == times.size() && !places.empty() ? places.front().offsetMinutes : std::nullopt;
    if (!CheckStreamPeriod(times, frontOffset, backOffset))
        return StreamNotWhole;
    // Up to here nothing on disk has changed, so each refusal above leaves the old file. The steps
    // after this one only word notes about a stream already saved and cannot refuse it.
    if (!SaveText(outputPath, merged.empty() ? text : saved, saveProblem))
        return SaveFailed;
    if (!merged.empty()) {
        std::string hours;
        for (const OleDateTime& hour : merged)
            hours += (hours.empty() ? "" : ", ") + TimeText(hour);
        repeatedHours = RepeatedHoursText(WxSourcePointForecast, hours);
    }
    // The hours a station did not report are skipped, and said; an hour its clock skipped is none.
    // Of a clock not known, an hour that clocks skip when daylight time begins is said as such.
    std::string skipped, clockSkipped;
    // Filled at the first use by the function below, which returns a reference into it; it
    // therefore has to outlive the loop over the records.
    std::optional<wxzone::ClockChangeHours> changesSomewhere;
    auto changesOfTheAnswer = [&]() -> const wxzone::ClockChangeHours& {
        // The zones' skipped hours of the answer's days are found once.
        if (!changesSomewhere)
            changesSomewhere.emplace(times.front(), times.back());
        return *changesSomewhere;
    };
    // Compares each record with the one before it, so a stream of one record has no gaps to
    // report. Hours missing before the first and after the last record are the matter of
    // CheckStreamPeriod.
    for (size_t i = 1; i < times.size(); ++i) {
        const bool placed = i < places.size();
        const std::optional<int> beforeOffset = placed ? places[i - 1].offsetMinutes : std::nullopt;
        const std::optional<int> afterOffset = placed ? places[i].offsetMinutes : std::nullopt;
        const MissingHours missing =
            MissingBetween(times[i - 1], beforeOffset, times[i], afterOffset, changesOfTheAnswer);
        // A run of one hour is written as a single time, a longer one as "from to to" with both
        // ends missing: records at 02:00 and 06:00 give 03:00 to 05:00.
        for (const auto& [from, to] : missing.runs)
            skipped += (skipped.empty() ? "" : ", ") + TimeText(from) +
                       (WholeHoursFrom(from, to) > 0 ? " to " + TimeText(to) : std::string());
        for (const OleDateTime& hour : missing.mayBeSkipped)
            clockSkipped += (clockSkipped.empty() ? "" : ", ") + TimeText(hour);
    }
    const std::string answer =
        "The " + (source ? SourceLabel(source->sourceid) : std::string("service")) + "'s answer";
    if (!skipped.empty())
        missingHours = answer +
                       " holds no weather for these hours, and the stream goes on without them: " + skipped +
                       ".";
    if (!clockSkipped.empty())
        missingHours += (missingHours.empty() ? "" : " ") + answer + " goes on without " + clockSkipped +
                        ", as a clock does that skips the hour when daylight time begins; its times carry no "
                        "zone to tell whether the hour was skipped or not reported.";
    return 1;
}

// Besides checking, it fills recordLines: entry i is the line number of record i, which later
// refusals use to show the line. The list is cleared at the start, so after a refusal it holds
// just the records before the refused line.
bool WxRequest::CheckStreamLines(const std::string& text) {
    // Before the records: the header's keyword lines, the column header and blank lines; from
    // the first record on, only records (and blank lines). Any other line is one the main
    // program would skip or read in part: a cut or damaged answer.
    // The point-forecast service's stream is its answer as it came; a converter's is the tool's own.
    const std::string what = source && source->sourceid == WxSourcePointForecast
                                 ? "the " + SourceLabel(WxSourcePointForecast) + "'s answer"
                                 : std::string("the stream");
    recordLines.clear();
    std::istringstream in(text);
    bool inRecords = false;
    std::set<std::string> given;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto refuse = [&](const std::string& fault) {
            streamProblem = platform::Format("Line %d of %s %s, so nothing was written:\n\n", number,
                                             what.c_str(), fault.c_str()) +
                            ShownLine(line);
            return false;
        };
        // The main program reads a line in pieces of 159 characters, its CR LF included: the
        // rest of a longer line would come as a line of its own.
        if (line.size() > 157)
            return refuse("is longer than Quenlor6 reads a line");
        const std::vector<std::string> words = StreamWords(line);
        if (words.empty())
            continue;
        // Valid only before the first record. A keyword line that comes later falls through to the
        // record checks and is refused there, as its words are no ten values.
        if (!inRecords && BeginsNoCase(words[0], "RAWS")) {
            std::string keyword = words[0];
            if (keyword.back() == ':')
                keyword.pop_back();
            const char* const keywords[] = {"RAWS_ELEVATION", "RAWS_WINDS", "RAWS_UNITS"};
            const auto known = std::find_if(std::begin(keywords), std::end(keywords),
                                            [&keyword](const char* k) { return SameNoCase(keyword, k); });
            if (known == std::end(keywords))
                return refuse("is not a line of a weather stream; Quenlor6 would skip it");
            // The set holds the keyword as the table spells it, not as the line does, so
            // "raws_units" and "RAWS_UNITS:" count as the same one.
            if (!given.insert(*known).second)
                return refuse(std::string("gives ") + *known + " a second time");
            // Which values are allowed goes by the keyword's position in the table: a whole number
            // for the first, Ave or Gust for the second, English or Metric for the last.
            // Reordering the table would change the meaning of this test.
            const bool valueRead =
                words.size() == 2 &&
                (known == std::begin(keywords)
                     ? IsRecordValue(words[1], false)
                     : (known == std::begin(keywords) + 1
                            ? SameNoCase(words[1], "Ave") || SameNoCase(words[1], "Gust")
                            : SameNoCase(words[1], "English") || SameNoCase(words[1], "Metric")));
            if (!valueRead)
                return refuse(std::string("is not a ") + *known + " line of one value Quenlor6 reads");
            continue;
        }
        if (!inRecords && BeginsNoCase(words[0], "Year")) {
            const bool same =
                words.size() == std::size(StreamColumns) &&
                std::equal(words.begin(), words.end(), std::begin(StreamColumns),
                           [](const std::string& a, const char* b) { return SameNoCase(a, b); });
            if (!same)
                return refuse(std::string("is a column header whose names differ from a weather stream's (") +
                              StreamColumnsText + ")");
            // The header shares the set with the keywords without a clash, since those begin with
            // RAWS.
            if (!given.insert("Year").second)
                return refuse("is a second column header");
            continue;
        }
        // Decides only how a line with the wrong number of words is described. All numbers, say
        // nine of them, suggest a record that lacks a value, and the message gives the count; a
        // line with other words in it is simply no record.
        const bool numbers = std::all_of(words.begin(), words.end(),
                                         [](const std::string& w) { return IsRecordValue(w, true); });
        if (words.size() != std::size(StreamColumns)) {
            const std::string fault = "is not a weather record; Quenlor6 would skip it";
            if (!numbers)
                return refuse(fault);
            // Named by its count: which value is missing no line can tell.
            return refuse(fault + platform::Format(": it holds %d value%s where a record has 10 (%s)",
                                                   static_cast<int>(words.size()),
                                                   words.size() == 1 ? "" : "s", StreamColumnsText));
        }
        // Index 6 is HrlyPcp, the one column that may have a decimal part; "0.25" is accepted
        // there and refused in the others. The first column at fault is the one named.
        for (size_t i = 0; i < words.size(); ++i)
            if (!IsRecordValue(words[i], i == 6))
                return refuse(std::string("holds ") + StreamColumns[i] + " \"" + ShownLine(words[i]) +
                              "\", which is not " + (i == 6 ? "a number" : "a whole number"));
        WxRecord record;
        // The form is right by now, but the record's own reader has the last word: it must report
        // all ten values as read, or the line is refused.
        if (record.FromLine(line) != 10)
            return refuse("is not a weather record; Quenlor6 would skip it");
        recordLines.push_back(number);
        inRecords = true;
    }
    // Reached also by a stream without keyword lines, without a column header or without any
    // record; this check asks that the lines present be good, not that certain lines be there.
    return true;
}

std::string WxRequest::ClockHoursText(const OleDateTime& from, const OleDateTime& to, bool& several,
                                      const wxzone::ClockChangeHours* changes) const {
    const wxzone::Zone* zone = clockZone.empty() ? nullptr : ZoneNamed(clockZone);
    // Both ends belong to the hours named, so the hours 03:00 to 05:00 have a span of 2 but are
    // three. several tells the caller whether to write "is" or "are", and is first set from the
    // clock alone.
    const long span = WholeHoursFrom(from, to);
    several = span > 0;
    // A year's hours at most are read one by one.
    if ((!zone && !changes) || span < 1 || span > 24 * 366)
        return HoursText(from, to);
    // Runs of the hours the clock showed; an hour it skipped never was.
    std::vector<std::pair<OleDateTime, OleDateTime>> runs;
    // True at the start, so that the first hour the clock showed opens a run.
    bool gap = true;
    long count = 0;
    for (long h = 0; h <= span; ++h) {
        const OleDateTime hour = AddHours(from, static_cast<double>(h));
        const int passed = HourPassed(hour, changes);
        if (passed == 0) {
            gap = true;
            continue;
        }
        // Counts hours that passed and not clock readings. From 01:00 to 04:00 with 02:00 skipped,
        // the runs are 01:00 alone and 03:00 to 04:00, and the count is 3; a repeated hour adds 2.
        count += passed;
        if (gap)
            runs.emplace_back(hour, hour);
        else
            runs.back().second = hour;
        gap = false;
    }
    several = count > 1;
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i)
        text += (i == 0                 ? ""
                 : i + 1 == runs.size() ? " and "
                                        : ", ") +
                HoursText(runs[i].first, runs[i].second);
    return text;
}

// How often the clock showed this hour: 0 when skipped, 2 when repeated, otherwise 1. A zone found
// by name decides alone, and the changes are consulted only without one. When neither can tell,
// the hour counts as an ordinary one.
int WxRequest::HourPassed(const OleDateTime& hour, const wxzone::ClockChangeHours* changes) const {
    if (const wxzone::Zone* zone = clockZone.empty() ? nullptr : ZoneNamed(clockZone)) {
        const std::optional<wxzone::ClockReading> reading = zone->ReadClock(hour);
        if (!reading)
            return 1;
        return reading->kind == wxzone::ClockReading::Kind::Skipped    ? 0
               : reading->kind == wxzone::ClockReading::Kind::Repeated ? 2
                                                                       : 1;
    }
    if (!changes)
        return 1;
    return changes->Skips(hour) ? 0 : changes->Repeats(hour) ? 2 : 1;
}

long WxRequest::HoursPassed(const OleDateTime& from, const std::optional<int>& fromOffset,
                            const OleDateTime& to, const std::optional<int>& toOffset,
                            std::optional<wxzone::ClockChangeHours>& changes) const {
    // Hours from the first time, included, to the second, excluded. A result of 0 or less means
    // nothing is missing between them.
    const long clockHours = WholeHoursFrom(from, to);
    if (fromOffset && toOffset && clockHours > 0) {
        // The instants count them; a clock whose zone is not known names them as most zones of
        // its offsets change.
        if (clockZone.empty() && clockHours <= 24 * 366)
            changes.emplace(from, to, true, fromOffset, toOffset);
        // Taking off the offsets turns both times into UTC. From 00:00 at -300 minutes to 04:00 at
        // -240 the clock shows 4 hours, but the instants are 05:00 and 08:00, so 3 passed.
        return WholeHoursFrom(from - OleDateTimeSpan(*fromOffset / 1440.0),
                              to - OleDateTimeSpan(*toOffset / 1440.0));
    }
    // A year's hours at most are read one by one: past that, an hour more or less decides nothing.
    if (clockHours <= 0 || clockHours > 24 * 366)
        return clockHours;
    // A clock whose zone is not known is taken to change where the clocks of most zones of its
    // offset change.
    if (clockZone.empty())
        changes.emplace(from, to, true, fromOffset, toOffset);
    // Without both offsets the clock hours are added up one by one: from 00:00 to 04:00 with 02:00
    // skipped gives 1 + 1 + 0 + 1 = 3.
    long passed = 0;
    for (long h = 0; h < clockHours; ++h)
        passed += HourPassed(AddHours(from, static_cast<double>(h)), changes ? &*changes : nullptr);
    return passed;
}

// Returns false with the reason in streamProblem, or true with what is missing but tolerated in
// periodNote. Without a source, records or a valid period there is nothing to compare with, and
// the stream passes.
bool WxRequest::CheckStreamPeriod(const std::vector<OleDateTime>& times,
                                  const std::optional<int>& frontOffset,
                                  const std::optional<int>& backOffset) {
    periodNote.clear();
    if (!source || times.empty() || !startTime.IsValid() || !endTime.IsValid())
        return true;
    const int sourceid = source->sourceid;
    const std::string label = SourceLabel(sourceid);
    const OleDateTime first = HourOf(startTime);
    // The period is taken in whole days at its end: whatever the hour of endTime, the last hour
    // expected is 23:00 of that day.
    const OleDateTime last(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
    const OleDateTime front = times.front(), back = times.back();
    std::optional<wxzone::ClockChangeHours> frontChanges, backChanges;
    auto lateStart = [&](const OleDateTime& from) {
        // The hours are worded in a statement of their own because ClockHoursText sets several,
        // which the message then reads. frontChanges is captured by reference: it is still empty
        // for the station sources and is filled by HoursPassed before the forecast case comes
        // here.
        bool several = false;
        const std::string hours =
            ClockHoursText(from, AddHours(front, -1), several, frontChanges ? &*frontChanges : nullptr);
        streamProblem = "The " + label + "'s answer begins at " + TimeText(front) +
                        ", but the period asked for begins at " + TimeText(from) + ": " + hours +
                        (several ? " are missing" : " is missing") + ", so nothing was written.";
        return false;
    };
    // No hour at the start of observations can still be unreported.
    if (sourceid == WxSourceObservationArchive || sourceid == WxSourceSynoptic) {
        // No tolerance at this end: with a start at 13:20 the first hour is 13:00, so a first
        // record at 14:00 is refused.
        if (front > first)
            return lateStart(first);
        return CheckObservationEnd(times, backOffset, label);
    }
    // A forecast may lack at most as many hours at either end as a stream may skip, counted as
    // they pass, and they are named. The forecast service forecasts from the present hour on, as
    // far as its forecast reaches: the period's hours beyond it are named too.
    OleDateTime earliest, latest;
    PresentHours(earliest, latest);
    const bool forecast = sourceid == WxSourceForecastDwml;
    // A forecast cannot hold hours already past, so a period that began earlier is measured from
    // the present hour. With an unknown clock that is the latest hour it can be anywhere, so that
    // no hour is called missing which may already have passed.
    const bool fromPresent = forecast && first < latest;
    const OleDateTime from = fromPresent ? latest : first;
    const std::optional<int> fromOffset = fromPresent && clockFrom != ClockFrom::Unknown
                                              ? std::optional<int>(clockOffsetMinutes)
                                              : std::nullopt;
    const long missingFirst = HoursPassed(from, fromOffset, front, frontOffset, frontChanges);
    // Exactly StreamGapHours missing still passes: for a period from 00:00, a first record at
    // 03:00 lacks three hours and is noted, one at 04:00 lacks four and is refused.
    if (missingFirst > StreamGapHours)
        return lateStart(from);
    std::string note;
    if (missingFirst > 0) {
        bool several = false;
        const std::string hours =
            ClockHoursText(from, AddHours(front, -1), several, frontChanges ? &*frontChanges : nullptr);
        note = "The " + label + "'s answer begins at " + TimeText(front) + ": " + hours +
               " of the period asked for " +
               (several ? "are missing, and the stream begins without them."
                        : "is missing, and the stream begins without it.");
    }
    // The period's end has no offset, so its hours are counted on the clock. A last record at
    // 20:00 with an end at 23:00 gives 3, for the hours 21:00, 22:00 and 23:00.
    const long missingLast = HoursPassed(back, backOffset, last, std::nullopt, backChanges);
    bool several = false;
    const std::string lastHours = missingLast > 0 ? ClockHoursText(AddHours(back, 1), last, several,
                                                                   backChanges ? &*backChanges : nullptr)
                                                  : std::string();
    // The forecast service is exempt from this limit: however early its forecast ends, the hours
    // beyond it are put in the note and the stream is written.
    if (!forecast && missingLast > StreamGapHours) {
        streamProblem = "The " + label + "'s answer ends at " + TimeText(back) +
                        ", but the period asked for runs to " + TimeText(last) + ": " + lastHours +
                        (several ? " are missing" : " is missing") + ", so nothing was written.";
        return false;
    }
    if (missingLast > 0)
        note += (note.empty() ? "" : " ") + std::string("The ") + label + "'s answer ends at " +
                TimeText(back) + ": " + lastHours + " of the period asked for " +
                (!several ? (forecast ? "lies beyond its forecast" : "is missing")
                          : (forecast ? "lie beyond its forecast" : "are missing")) +
                (!several ? ", and the stream ends without it." : ", and the stream ends without them.");
    // Empty when both ends are covered. It is set before the save, so it describes a written
    // stream only if WriteCheckedText returns 1.
    periodNote = note;
    return true;
}

// Separates hours that a station may still report from hours that are lost. The first are accepted
// with a periodNote, the second refused with a streamProblem.
bool WxRequest::CheckObservationEnd(const std::vector<OleDateTime>& times,
                                    const std::optional<int>& backOffset, const std::string& label) {
    const OleDateTime last(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
    const OleDateTime back = times.back();
    OleDateTime earliest, latest;
    PresentHours(earliest, latest);
    // Observations reach the present at most.
    const OleDateTime reach = latest < last ? latest : last;
    // The records reach the end of the period or the present hour, whichever comes first, so there
    // is nothing to note.
    if (!(back < reach))
        return true;
    const bool known = clockFrom != ClockFrom::Unknown;
    // A station's last hours before the request may not be reported yet; earlier ones may not be
    // missing. Without the station's zone its present is taken as early as any zone's.
    const OleDateTime firstMissing = AddHours(back, 1);
    // The hours after the last record up to the present hour, counted as they passed: a clock
    // change on the way makes them more or fewer than its clock shows.
    const long unreported = known && backOffset
                                ? WholeHoursFrom(back - OleDateTimeSpan(*backOffset / 1440.0),
                                                 earliest - OleDateTimeSpan(clockOffsetMinutes / 1440.0))
                                : WholeHoursFrom(back, earliest);
    // Without the station's zone, the answer's last offset names them, the clock changing as most
    // zones of that offset change.
    std::optional<wxzone::ClockChangeHours> changes;
    if (clockZone.empty() && known && backOffset && WholeHoursFrom(firstMissing, reach) <= 24 * 366)
        changes.emplace(firstMissing, reach, true, backOffset);
    const wxzone::ClockChangeHours* clockChanges = changes ? &*changes : nullptr;
    // The count runs to the present and not to the period's end, so a single hour missing from a
    // period that ended days ago is refused. With a last record at 20:00 and -240 minutes and a
    // present hour of 22:00 at -300, it is 3, though the clock shows 2.
    if (unreported > UnreportedHours) {
        // With an unknown clock only the hours that have passed in every zone are named as
        // missing. With a known one earliest and latest are equal, and this is the same hour as
        // reach.
        const OleDateTime passed = earliest < last ? earliest : last;
        bool several = false;
        const std::string hours = ClockHoursText(firstMissing, known ? reach : passed, several, clockChanges);
        streamProblem = "The " + label + "'s answer ends at " + TimeText(back) +
                        ", but the period asked for runs to " + TimeText(last) + ": " + hours +
                        (several ? " are missing" : " is missing") + ", so nothing was written.";
        if (!known)
            streamProblem +=
                " The station's time zone is not known, so every offset from UTC was allowed for: "
                "even 12 hours west of UTC those hours have passed.";
        // Said only when the present falls before the period's end; for a period wholly past no
        // hour can be excused as unreported.
        if (earliest < last)
            streamProblem += platform::Format(" A station's last %ld hours before the request may still be "
                                              "unreported; earlier hours may not.",
                                              UnreportedHours);
        return false;
    }
    bool several = false;
    const std::string unreportedHours = ClockHoursText(firstMissing, reach, several, clockChanges);
    // A known clock lets the hours be named one by one. Without it only their upper limit can be
    // given, since how many have passed at the station depends on its zone.
    if (known)
        periodNote = "The " + label + "'s answer ends at " + TimeText(back) + ": " + unreportedHours +
                     " may not be reported yet, and the stream ends without " + (several ? "them." : "it.");
    else
        periodNote = "The " + label + "'s answer ends at " + TimeText(back) +
                     ", and the station's time zone is not known (" + UnknownZoneText() +
                     "), so every "
                     "offset from UTC was allowed for: the hours of the period after it that have passed at "
                     "the station, up to " +
                     TimeText(reach) + " at most, are missing from the stream.";
    return true;
}
