// Answers across a clock change: a station's clock repeats an hour when daylight time ends and
// skips one when it begins. Readings are placed as instants; the stream keeps one record per hour
// of its own clock, and neither change is taken for damage or a gap.

#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using namespace wxanswer;

namespace {

OleDateTime InstantOf(const OleDateTime& reading, int offsetMinutes) {
    return reading - OleDateTimeSpan(offsetMinutes / 1440.0);
}

} // namespace

void WxRequest::PlaceArchiveReadings(std::vector<WxObservation>& list) {
    clockZone.clear();
    UseStationZone();
    const wxzone::Zone* zone = ZoneNamed(stationTimeZone);
    if (clockFrom != ClockFrom::StationZone || !zone)
        return;
    auto unknown = [&] {
        clockFrom = ClockFrom::Unknown;
        for (WxObservation& record : list)
            record.utcOffsetMinutes.reset();
    };
    std::vector<wxzone::ClockReading> readings;
    for (const WxObservation& record : list) {
        const std::optional<wxzone::ClockReading> reading = zone->ReadClock(record.time);
        if (!reading)
            return unknown();
        readings.push_back(*reading);
    }
    // A clock that shows an hour the zone's daylight clock skips, or that goes on past the hour
    // the zone's clock repeats without giving it twice, keeps standard time all year.
    bool standardAllYear = false;
    for (size_t i = 0; i < list.size() && !standardAllYear; ++i) {
        if (readings[i].kind == wxzone::ClockReading::Kind::Skipped)
            standardAllYear = true;
        else if (readings[i].kind == wxzone::ClockReading::Kind::Repeated && i > 0 && i + 1 < list.size())
            standardAllYear = !(list[i - 1].time == list[i].time) && !(list[i + 1].time == list[i].time) &&
                              list[i - 1].time < list[i].time && list[i].time < list[i + 1].time;
    }
    if (standardAllYear) {
        for (size_t i = 0; i < list.size(); ++i) {
            const std::optional<int> standard =
                zone->StandardOffsetMinutes(InstantOf(list[i].time, readings[i].offsetMinutes));
            if (!standard)
                return unknown();
            list[i].utcOffsetMinutes = *standard;
        }
        const std::optional<int> present =
            zone->StandardOffsetMinutes(presentUtc ? *presentUtc : wxzone::UtcNow());
        if (!present)
            return unknown();
        clockOffsetMinutes = *present;
        return;
    }
    clockZone = stationTimeZone;
    for (size_t i = 0; i < list.size(); ++i) {
        // Of a repeated hour the first reading is on daylight time, the second on standard time.
        const bool second = readings[i].kind == wxzone::ClockReading::Kind::Repeated && i > 0 &&
                            list[i - 1].time == list[i].time;
        list[i].utcOffsetMinutes = second ? readings[i].laterOffsetMinutes : readings[i].offsetMinutes;
    }
}

bool WxRequest::RepeatedHoursPlaced(const std::vector<WxObservation>& list) {
    std::optional<wxzone::ClockChangeHours> changes;
    for (size_t i = 1; i < list.size(); ++i) {
        const WxObservation& earlier = list[i - 1];
        const WxObservation& later = list[i];
        if (!(later.time == earlier.time) || (earlier.utcOffsetMinutes && later.utcOffsetMinutes) ||
            (startTime.IsValid() && later.time < startTime))
            continue;
        // An hour no clock repeats is the main program's check's to refuse.
        if (!changes)
            changes.emplace(list.front().time, list.back().time);
        if (!changes->Repeats(later.time))
            continue;
        const std::string label = SourceLabel(WxSourceObservationArchive);
        streamProblem =
            platform::Format("Lines %d and %d of the %s's answer both give %s. That looks like the hour "
                             "the clock repeats when daylight time ends, but the station's time zone is "
                             "not known (",
                             earlier.answerLine, later.answerLine, label.c_str(),
                             TimeText(later.time).c_str()) +
            UnknownZoneText() +
            "), so the two readings cannot be placed in time, and nothing was written. To place them, "
            "give the station's zone in the TimeZone column of WxStations.csv (a name of the zone "
            "database such as America/New_York) and fetch again.";
        if (answerText)
            streamProblem += "\n\n" +
                             ShownLine(AnswerLine(*answerText, static_cast<size_t>(earlier.answerLine))) +
                             "\n" + ShownLine(AnswerLine(*answerText, static_cast<size_t>(later.answerLine)));
        return false;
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

bool WxRequest::MissingBetween(const OleDateTime& before, const std::optional<int>& beforeOffset,
                               const OleDateTime& after, const std::optional<int>& afterOffset,
                               OleDateTime& first, OleDateTime& last) const {
    const long clockHours = WholeHoursFrom(before, after) - 1;
    if (clockHours <= 0)
        return false;
    first = AddHours(before, 1);
    last = AddHours(after, -1);
    if (const wxzone::Zone* zone = clockZone.empty() ? nullptr : ZoneNamed(clockZone)) {
        // Readings of the zone's own clock: an hour it skipped never was.
        bool any = false;
        for (long h = 0; h < clockHours; ++h) {
            const OleDateTime hour = AddHours(before, static_cast<double>(h + 1));
            const std::optional<wxzone::ClockReading> reading = zone->ReadClock(hour);
            if (reading && reading->kind == wxzone::ClockReading::Kind::Skipped)
                continue;
            if (!any)
                first = hour;
            last = hour;
            any = true;
        }
        return any;
    }
    if (beforeOffset && afterOffset) {
        // Readings that carry their offset: the instants tell how many hours passed.
        const long passed =
            WholeHoursFrom(InstantOf(before, *beforeOffset), InstantOf(after, *afterOffset)) - 1;
        if (passed <= 0)
            return false;
        if (passed < clockHours)
            first = AddHours(last, -static_cast<double>(passed - 1));
    }
    return true;
}
