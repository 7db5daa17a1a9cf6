// Answers across a clock change: a station's clock repeats an hour when daylight time ends and
// skips one when it begins. Readings are placed as instants; the stream keeps one record per hour
// of its own clock, and neither change is taken for damage or a gap.

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using namespace wxanswer;

namespace {

OleDateTime InstantOf(const OleDateTime& reading, int offsetMinutes) {
    return reading - OleDateTimeSpan(offsetMinutes / 1440.0);
}

// The clock changes of some zone between an answer's first and last reading, found once and only
// when asked for.
const wxzone::ClockChangeHours& ChangesOf(const std::vector<WxObservation>& list,
                                          std::optional<wxzone::ClockChangeHours>& changes) {
    if (!changes)
        changes.emplace(list.front().time, list.back().time);
    return *changes;
}

// Readings whose zone is not known, taken as a daylight clock's: each reading's offset relative to
// the first. Past an hour the clock of some zone skips when daylight time begins, the readings lie
// an hour nearer those before; an hour some clock repeats when it ends, given twice in order,
// shows the clock going back: the second reading is the hour after the first.
struct DaylightOrder {
    std::vector<std::optional<int32_t>> offsets;
    // The hours given twice, and the first reading past a skipped hour (0: none).
    std::vector<OleDateTime> twice;
    size_t skippedAt = 0;
};

DaylightOrder PlaceByOrder(const std::vector<WxObservation>& list,
                           std::optional<wxzone::ClockChangeHours>& changes) {
    const size_t n = list.size();
    auto givenTwice = [&](size_t i) {
        return i > 0 && list[i - 1].time == list[i].time && !(i > 1 && list[i - 2].time == list[i].time) &&
               ChangesOf(list, changes).Repeats(list[i].time);
    };
    DaylightOrder order;
    order.offsets.resize(n);
    int32_t shift = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Across a gap of more than a day no reading's rolling total reaches back over it.
            const long gap = WholeHoursFrom(list[i - 1].time, list[i].time);
            for (long h = 1; h < gap && gap <= 25; ++h)
                if (ChangesOf(list, changes).Skips(AddHours(list[i - 1].time, static_cast<double>(h)))) {
                    shift += 60;
                    if (order.skippedAt == 0)
                        order.skippedAt = i;
                    break;
                }
            if (givenTwice(i)) {
                shift -= 60;
                order.twice.push_back(list[i].time);
            }
        }
        order.offsets[i] = shift;
    }
    return order;
}

// The line with its word number `at` (from 0) replaced, right-aligned in the room the old word and
// the blanks before it had, so the columns stay where the service put them.
std::string WithWord(const std::string& line, size_t at, const std::string& word) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0, end = 0;
    for (size_t n = 0;; ++n) {
        begin = end;
        while (begin < line.size() && blank(line[begin]))
            ++begin;
        if (begin == line.size())
            return line;
        end = begin;
        while (end < line.size() && !blank(line[end]))
            ++end;
        if (n == at)
            break;
    }
    // One blank at least stays between two words.
    size_t room = end - begin, from = begin;
    while (room < word.size() && from > 1 && line[from - 1] == ' ' && blank(line[from - 2])) {
        --from;
        ++room;
    }
    return line.substr(0, from) + std::string(room > word.size() ? room - word.size() : 0, ' ') + word +
           line.substr(end);
}

} // namespace

void WxRequest::PlaceArchiveReadings(std::vector<WxObservation>& list) {
    clockZone.clear();
    openPlacement = {};
    relativeOffsets = false;
    UseStationZone();
    const wxzone::Zone* zone = ZoneNamed(stationTimeZone);
    if (clockFrom != ClockFrom::StationZone || !zone)
        return OpenUnknownClock(list);
    auto unknown = [&] {
        clockFrom = ClockFrom::Unknown;
        clockZone.clear();
        openPlacement = {};
        for (WxObservation& record : list)
            record.utcOffsetMinutes.reset();
        OpenUnknownClock(list);
    };
    std::vector<wxzone::ClockReading> readings;
    for (const WxObservation& record : list) {
        const std::optional<wxzone::ClockReading> reading = zone->ReadClock(record.time);
        if (!reading)
            return unknown();
        readings.push_back(*reading);
    }
    using Kind = wxzone::ClockReading::Kind;
    auto sameTime = [&list](size_t i, size_t j) { return j < list.size() && list[i].time == list[j].time; };
    // A clock that shows an hour the zone's daylight clock skips keeps standard time all year: no
    // missed report fakes that. An hour the zone's clock repeats given once may be such a clock's,
    // or a daylight clock's whose other reading of it was missed.
    bool standardAllYear = false, givenTwice = false;
    std::vector<size_t> givenOnce;
    for (size_t i = 0; i < list.size(); ++i) {
        if (readings[i].kind == Kind::Skipped)
            standardAllYear = true;
        if (readings[i].kind != Kind::Repeated)
            continue;
        if ((i > 0 && sameTime(i, i - 1)) || sameTime(i, i + 1))
            givenTwice = true;
        else if (i > 0 && i + 1 < list.size())
            givenOnce.push_back(i);
    }
    std::vector<std::optional<int32_t>> standard(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        standard[i] = zone->StandardOffsetMinutes(InstantOf(list[i].time, readings[i].offsetMinutes));
    const bool standardKnown =
        std::all_of(standard.begin(), standard.end(), [](auto& o) { return o.has_value(); });
    if (standardAllYear) {
        if (!standardKnown)
            return unknown();
        for (size_t i = 0; i < list.size(); ++i)
            list[i].utcOffsetMinutes = standard[i];
        const std::optional<int> present =
            zone->StandardOffsetMinutes(presentUtc ? *presentUtc : wxzone::UtcNow());
        if (!present)
            return unknown();
        clockOffsetMinutes = *present;
        return;
    }
    clockZone = stationTimeZone;
    // Of a repeated hour the first reading is on daylight time, the second on standard time; an
    // hour given once is taken as the first, and the other ways are kept open.
    std::vector<std::optional<int32_t>> asSecond(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const bool second = readings[i].kind == Kind::Repeated && i > 0 && sameTime(i, i - 1);
        list[i].utcOffsetMinutes = second ? readings[i].laterOffsetMinutes : readings[i].offsetMinutes;
        asSecond[i] = readings[i].kind == Kind::Repeated && !sameTime(i, i + 1)
                          ? readings[i].laterOffsetMinutes
                          : *list[i].utcOffsetMinutes;
    }
    if (givenOnce.empty())
        return;
    const WxObservation& once = list[givenOnce.front()];
    openPlacement.ways.push_back({asSecond, true, std::nullopt});
    const std::optional<int> standardPresent =
        zone->StandardOffsetMinutes(presentUtc ? *presentUtc : wxzone::UtcNow());
    if (!givenTwice && standardKnown && standardPresent)
        openPlacement.ways.push_back({standard, true, standardPresent});
    openPlacement.why = platform::Format("Line %d of the %s's answer gives %s once, an hour the clock of %s "
                                         "gives twice when daylight time ends, so it cannot be told ",
                                         once.answerLine, SourceLabel(WxSourceObservationArchive).c_str(),
                                         TimeText(once.time).c_str(), ShownLine(stationTimeZone).c_str()) +
                        (givenTwice ? "which of its two readings the station missed"
                                    : "whether the station keeps standard time all year or missed one of the "
                                      "hour's two reports");
    openPlacement.advice = " Ask for a period that begins a day after that hour";
    const int standardHours = standard[givenOnce.front()].value_or(1) / 60;
    if (!givenTwice && standard[givenOnce.front()] && *standard[givenOnce.front()] % 60 == 0)
        openPlacement.advice += platform::Format(
            ", or, if the station keeps standard time all year, give the zone of its standard "
            "time (%s) in the TimeZone column of WxStations.csv",
            (standardHours == 0 ? std::string("Etc/UTC") : platform::Format("Etc/GMT%+d", -standardHours))
                .c_str());
    openPlacement.advice += " and fetch again.";
    openPlacement.lines = {once.answerLine};
}

void WxRequest::OpenUnknownClock(const std::vector<WxObservation>& list) {
    // Readings without a zone are taken as a clock's of fixed offset. An answer that goes on past
    // an hour the clock of some zone skips when daylight time begins may be a daylight clock's
    // that skipped it: the readings after it then lie an hour nearer those before. One that goes
    // on over an hour some clock repeats when daylight time ends may be a daylight clock's that
    // went back: the readings after the change lie an hour further on. Given twice in order, the
    // hour shows the change, the second reading an hour after the first.
    std::optional<wxzone::ClockChangeHours> changes;
    auto clockChanges = [&]() -> const wxzone::ClockChangeHours& { return ChangesOf(list, changes); };
    const size_t n = list.size();
    const DaylightOrder order = PlaceByOrder(list, changes);
    const std::vector<std::optional<int32_t>>& onDaylight = order.offsets;
    const std::vector<OleDateTime>& twice = order.twice;
    const size_t skippedAt = order.skippedAt;
    // Where the clock went back over an hour not given twice: between the readings before and
    // after it, or on either side of its one reading. A clock goes back once a year: near an hour
    // given twice no other hour is its change.
    std::vector<size_t> wentBack;
    for (size_t i = 1; i < n; ++i) {
        const long gap = WholeHoursFrom(list[i - 1].time, list[i].time);
        if (gap < 1 || gap > 25 || std::any_of(twice.begin(), twice.end(), [&](const OleDateTime& t) {
                return std::fabs((t - list[i].time).GetSpan()) < 180;
            }))
            continue;
        for (long h = 0; h <= gap; ++h)
            if (clockChanges().Repeats(AddHours(list[i - 1].time, static_cast<double>(h)))) {
                wentBack.push_back(i);
                break;
            }
    }
    if (skippedAt == 0 && twice.empty() && wentBack.empty())
        return;
    // Its offsets place the readings relative to the first only: its rain is all that is taken.
    openPlacement.fixedClockIsAWay = twice.empty();
    if (skippedAt != 0 || !twice.empty())
        openPlacement.ways.push_back({onDaylight, false, std::nullopt});
    for (size_t at : wentBack) {
        std::vector<std::optional<int32_t>> offsets = onDaylight;
        for (size_t i = at; i < n; ++i)
            *offsets[i] -= 60;
        openPlacement.ways.push_back({offsets, false, std::nullopt});
    }
    const std::string label = SourceLabel(WxSourceObservationArchive);
    const std::string unknown = "the station's time zone is not known (" + UnknownZoneText() + ")";
    openPlacement.advice = " To place the readings, give the station's zone in the TimeZone column of "
                           "WxStations.csv (a name of the zone database such as America/New_York) and fetch "
                           "again.";
    if (skippedAt != 0 && (wentBack.empty() || skippedAt <= wentBack.front())) {
        const WxObservation& before = list[skippedAt - 1];
        const WxObservation& after = list[skippedAt];
        openPlacement.why =
            platform::Format("Lines %d and %d of the %s's answer go on from %s to %s. That looks like the "
                             "hour the clock skips when daylight time begins, but ",
                             before.answerLine, after.answerLine, label.c_str(),
                             TimeText(before.time).c_str(), TimeText(after.time).c_str()) +
            unknown +
            ", so it cannot be told whether the station's clock skipped the hour or the station did not "
            "report it";
        openPlacement.lines = {before.answerLine, after.answerLine};
        return;
    }
    if (wentBack.empty())
        return;
    // The hour some clock repeats: given once (its reading lies on either side of the change), or
    // not at all.
    const size_t at = wentBack.front();
    const bool onceAfter = clockChanges().Repeats(list[at].time);
    const bool onceBefore = !onceAfter && clockChanges().Repeats(list[at - 1].time);
    if (onceAfter || onceBefore) {
        const WxObservation& once = list[onceAfter ? at : at - 1];
        openPlacement.why =
            platform::Format("Line %d of the %s's answer gives %s once. That looks like the hour the clock "
                             "repeats when daylight time ends, but ",
                             once.answerLine, label.c_str(), TimeText(once.time).c_str()) +
            unknown +
            ", so it cannot be told whether the station's clock repeated the hour and the station missed one "
            "of its two reports, or the clock keeps one offset all year";
        openPlacement.lines = {once.answerLine};
        return;
    }
    const WxObservation& before = list[at - 1];
    const WxObservation& after = list[at];
    openPlacement.why =
        platform::Format("Lines %d and %d of the %s's answer go on from %s to %s. That looks like the "
                         "hour the clock repeats when daylight time ends, but ",
                         before.answerLine, after.answerLine, label.c_str(), TimeText(before.time).c_str(),
                         TimeText(after.time).c_str()) +
        unknown +
        ", so it cannot be told whether the station's clock repeated the hour or keeps one offset all "
        "year, the station missing its reports of it";
    openPlacement.lines = {before.answerLine, after.answerLine};
}

bool WxRequest::RainAgreesWherePlaced(std::vector<WxObservation>& list) {
    if (openPlacement.ways.empty())
        return true;
    // Each way's hourly rain; the first is the way taken. A way whose readings' rolling totals
    // fall short of rain already in their window places some reading where it does not lie.
    constexpr double Rounding = 0.005;
    std::vector<std::vector<WxObservation>> rains = {list};
    std::vector<size_t> borneOut;
    double shortfall = 0;
    ComputeHourlyPrecip(rains.front(), shortfall);
    // Readings on a clock of one offset are a way, unless the answer shows its clock change.
    const size_t firstWay = openPlacement.fixedClockIsAWay ? 0 : 1;
    if (shortfall <= Rounding && firstWay == 0)
        borneOut.push_back(0);
    for (const OtherWay& way : openPlacement.ways) {
        std::vector<WxObservation> other = list;
        for (size_t i = 0; i < other.size() && i < way.offsets.size(); ++i) {
            other[i].utcOffsetMinutes = way.offsets[i];
            other[i].hourlyPrecip = WxMissingValue;
        }
        ComputeHourlyPrecip(other, shortfall);
        if (shortfall <= Rounding)
            borneOut.push_back(rains.size());
        rains.push_back(std::move(other));
    }
    if (borneOut.empty())
        for (size_t k = firstWay; k < rains.size(); ++k)
            borneOut.push_back(k);
    auto rain = [](const WxObservation& record) { return std::max(record.hourlyPrecip, 0.0); };
    for (size_t i = 0; i < list.size(); ++i) {
        // Readings before the period are not written.
        if (startTime.IsValid() && list[i].time < startTime)
            continue;
        std::vector<double> amounts;
        for (size_t k : borneOut)
            if (std::none_of(amounts.begin(), amounts.end(),
                             [&](double a) { return std::fabs(a - rain(rains[k][i])) < Rounding / 5; }))
                amounts.push_back(rain(rains[k][i]));
        if (amounts.size() == 1)
            continue;
        std::string told;
        for (size_t k = 0; k < amounts.size(); ++k)
            told += (k == 0                    ? ""
                     : k + 1 == amounts.size() ? " or "
                                               : ", ") +
                    platform::Format("%.2f in", amounts[k]);
        streamProblem = openPlacement.why + ", and the rain of " + TimeText(list[i].time) + " comes out as " +
                        told + " by the ways the readings may lie, so nothing was written." +
                        openPlacement.advice;
        if (answerText)
            for (size_t k = 0; k < openPlacement.lines.size(); ++k)
                streamProblem +=
                    (k == 0 ? "\n\n" : "\n") +
                    ShownLine(AnswerLine(*answerText, static_cast<size_t>(openPlacement.lines[k])));
        return false;
    }
    // The ways left give the period the same rain: the first of them is taken.
    const size_t taken = borneOut.front();
    if (taken == 0)
        return true;
    const OtherWay& way = openPlacement.ways[taken - 1];
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].hourlyPrecip = rains[taken][i].hourlyPrecip;
        list[i].utcOffsetMinutes = way.offsets[i];
    }
    // Offsets relative to the first reading place an hour given twice; they are no offsets from UTC.
    relativeOffsets = !way.placesReadings;
    if (way.standardPresent) {
        clockZone.clear();
        clockOffsetMinutes = *way.standardPresent;
    }
    return true;
}

void WxRequest::KeepOneRecordPerClockHour(std::vector<WxObservation>& list) {
    for (size_t i = 1; i < list.size();) {
        const WxObservation& earlier = list[i - 1];
        WxObservation& later = list[i];
        // The same reading at two instants; the same reading at one instant is the main program's
        // to refuse.
        if (!(later.time == earlier.time) || !earlier.utcOffsetMinutes || !later.utcOffsetMinutes ||
            *earlier.utcOffsetMinutes == *later.utcOffsetMinutes) {
            ++i;
            continue;
        }
        // The later reading is one hour before the next record, as the records after it are; the
        // rain of both hours stays in the stream.
        if (later.hourlyPrecip == WxMissingValue)
            later.hourlyPrecip = earlier.hourlyPrecip;
        else if (earlier.hourlyPrecip != WxMissingValue)
            later.hourlyPrecip += earlier.hourlyPrecip;
        later.repeatedHour = true;
        list.erase(list.begin() + static_cast<long>(i - 1));
    }
}

WxRequest::MissingHours
WxRequest::MissingBetween(const OleDateTime& before, const std::optional<int>& beforeOffset,
                          const OleDateTime& after, const std::optional<int>& afterOffset,
                          const std::function<const wxzone::ClockChangeHours&()>& changesSomewhere) const {
    MissingHours missing;
    const OleDateTime first = AddHours(before, 1), last = AddHours(after, -1);
    const long span = WholeHoursFrom(first, last);
    if (span < 0)
        return missing;
    const wxzone::Zone* zone = clockZone.empty() ? nullptr : ZoneNamed(clockZone);
    // Readings that carry their offset: the instants tell whether any hour passed between them.
    if (!zone && beforeOffset && afterOffset &&
        WholeHoursFrom(InstantOf(before, *beforeOffset), InstantOf(after, *afterOffset)) <= 1)
        return missing;
    // A year's hours at most are read one by one: past that, an hour more or less decides nothing.
    if (span > 24 * 366) {
        missing.runs.emplace_back(first, last);
        return missing;
    }
    // Where one side carries its offset, the clock is taken to change as most zones of that offset
    // change.
    std::optional<wxzone::ClockChangeHours> oneClock;
    if (!zone && (beforeOffset || afterOffset))
        oneClock.emplace(first, last, true, beforeOffset, afterOffset);
    bool gap = true;
    for (long h = 0; h <= span; ++h) {
        const OleDateTime hour = AddHours(first, static_cast<double>(h));
        bool skipped = false;
        if (zone) {
            const std::optional<wxzone::ClockReading> reading = zone->ReadClock(hour);
            skipped = reading && reading->kind == wxzone::ClockReading::Kind::Skipped;
        } else if (oneClock) {
            skipped = oneClock->Skips(hour);
        } else if (changesSomewhere().Skips(hour)) {
            // Missing if the clock keeps one offset, never shown if it skipped the hour: the
            // answer cannot tell which.
            missing.mayBeSkipped.push_back(hour);
            skipped = true;
        }
        if (skipped) {
            gap = true;
            continue;
        }
        if (gap)
            missing.runs.emplace_back(hour, hour);
        else
            missing.runs.back().second = hour;
        gap = false;
    }
    return missing;
}

std::vector<OleDateTime> WxRequest::MergePointHoursGivenTwice(WxStream& stream,
                                                              std::vector<std::string>& lines,
                                                              std::vector<bool>& keptLines) {
    keptLines.assign(lines.size(), true);
    std::vector<OleDateTime> merged;
    std::vector<WxRecord>& records = stream.records;
    if (!source || source->sourceid != WxSourcePointForecast || records.size() < 2 ||
        recordLines.size() != records.size() ||
        std::any_of(records.begin(), records.end(), [](const WxRecord& r) { return !r.time.IsValid(); }))
        return merged;
    // The stream's readings placed as a clock's whose zone is not known; merged as the converters'
    // readings of an hour given twice are.
    std::vector<WxObservation> list(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        list[i].time = records[i].time;
        list[i].answerLine = recordLines[i];
    }
    std::optional<wxzone::ClockChangeHours> changes;
    const DaylightOrder order = PlaceByOrder(list, changes);
    if (order.twice.empty())
        return merged;
    for (size_t i = 0; i < list.size(); ++i)
        list[i].utcOffsetMinutes = order.offsets[i];
    KeepOneRecordPerClockHour(list);
    std::vector<WxRecord> keptRecords;
    std::vector<int> keptRecordLines;
    size_t k = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // Each record has a line of its own: the kept ones are found by their lines.
        if (k >= list.size() || list[k].answerLine != recordLines[i]) {
            keptLines[static_cast<size_t>(recordLines[i]) - 1] = false;
            continue;
        }
        WxRecord record = records[i];
        int line = recordLines[i];
        if (list[k].repeatedHour && i > 0) {
            // The later reading with the rain of both, written with as many decimals as they have.
            const double earlier = records[i - 1].precipitation, later = record.precipitation;
            if (earlier < 0 || later < 0) {
                // No amount: the main program's check refuses it, naming the line that gives it.
                record.precipitation = earlier < 0 ? earlier : later;
                line = earlier < 0 ? recordLines[i - 1] : line;
            } else {
                const int decimals = std::max(PrecipitationDecimals(earlier), PrecipitationDecimals(later));
                const std::string sum = platform::Format("%.*f", decimals, earlier + later);
                record.precipitation = std::strtod(sum.c_str(), nullptr);
                std::string& text = lines[static_cast<size_t>(line) - 1];
                text = WithWord(text, 6, sum);
            }
            merged.push_back(record.time);
        }
        keptRecords.push_back(record);
        keptRecordLines.push_back(line);
        ++k;
    }
    records = std::move(keptRecords);
    recordLines = std::move(keptRecordLines);
    return merged;
}
