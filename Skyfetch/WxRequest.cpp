// One weather download: the source's request, its HTTPS exchange, and the answer handed to the
// source's reader; what is written and what the user is told.

#include "Skyfetch/WxRequest.h"

#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxStations.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using namespace wxanswer;

namespace {

// Opens the failure texts of Send; a cancelled exchange gets none.
const char* const NetworkError = "Network level error:\n\n";
// Fixed English names, so a request's date does not depend on the computer's locale.
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One conversion of a template: its text and the kind of argument it takes.
enum class ArgKind { Int, Double, String };

// Formats one argument with one conversion. The spec must already fit the argument's type, which
// FillTemplate checks, since snprintf cannot. The first pass tries 64 bytes; a text of 100
// characters reports length 100, the buffer grows to 101 for the terminator, and the second pass
// fits.
std::string FormatOne(const std::string& spec, const TemplateArgument& argument) {
    std::vector<char> buffer(64);
    for (;;) {
        int length = 0;
        if (std::holds_alternative<int>(argument))
            length = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), std::get<int>(argument));
        else if (std::holds_alternative<double>(argument))
            length = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), std::get<double>(argument));
        else
            length = std::snprintf(buffer.data(), buffer.size(), spec.c_str(),
                                   std::get<std::string>(argument).c_str());
        // Tested before the cast below, which would turn a negative result into a huge size.
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(static_cast<size_t>(length) + 1);
    }
}

// The host is pasted into the URL by Send, where a slash, "@" or "?" would change which server or
// path is meant. The colon and brackets are let through for a port or an IPv6 literal.
bool IsValidHost(const std::string& host) {
    if (host.empty())
        return false;
    // isalnum is undefined for negative values, hence the cast for bytes above 127.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

} // namespace

// Walks the pattern once, copying plain text and taking the arguments in order, one per
// conversion. The output grows in a local string, so a failure at any point leaves result as it
// was. Inserted text is not scanned again, so percent signs in an encoded argument stay as they
// are.
bool FillTemplate(const std::string& pattern, const std::vector<TemplateArgument>& arguments,
                  std::string& result) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        // A doubled percent sign gives one and uses up no argument.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        // strchr also finds the terminating zero of its list, so without the second test a zero
        // byte in the pattern would pass as a flag.
        while (j < pattern.size() && std::strchr("-+ #0", pattern[j]) && pattern[j] != '\0')
            ++j;
        size_t digits = 0;
        // Width stops at three digits, which bounds the padding: in "%1000d" the fourth digit is
        // taken for the conversion letter and refused. The precision below has the same limit.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && digits < 3)
            ++j, ++digits;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            digits = 0;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && digits < 3)
                ++j, ++digits;
        }
        bool longModifier = false;
        // A single "l" is accepted; in "%lld" the second one lands where the conversion letter
        // belongs and is refused.
        if (j < pattern.size() && pattern[j] == 'l') {
            longModifier = true;
            ++j;
        }
        // Either the pattern ends inside a conversion, or it has more conversions than there are
        // arguments.
        if (j >= pattern.size() || next >= arguments.size())
            return false;
        const char conversion = pattern[j];
        ArgKind kind;
        if (std::strchr("di", conversion))
            kind = ArgKind::Int;
        else if (std::strchr("fFeEgG", conversion))
            kind = ArgKind::Double;
        else if (conversion == 's' && !longModifier)
            kind = ArgKind::String;
        else
            return false;
        const TemplateArgument& argument = arguments[next++];
        // Nothing is converted between kinds: an int needs "d" or "i", and a double needs one of
        // the floating-point letters.
        const bool matches = (kind == ArgKind::Int && std::holds_alternative<int>(argument)) ||
                             (kind == ArgKind::Double && std::holds_alternative<double>(argument)) ||
                             (kind == ArgKind::String && std::holds_alternative<std::string>(argument));
        if (!matches)
            return false;
        // The spec is rebuilt without the length modifier: ints and doubles go through as they are.
        std::string spec = pattern.substr(i, j - i);
        // The "l" is the last character of the spec at this point: "%.4lf" gives "%.4l", then
        // "%.4", then "%.4f". Left in, "%ld" would make snprintf read a long where an int is
        // passed.
        if (longModifier)
            spec.pop_back();
        spec += conversion;
        out += FormatOne(spec, argument);
        // j stands on the conversion letter, and the loop's own step moves past it.
        i = j;
    }
    // An argument left over means the template lacks a value the source has to send, so it is
    // refused too.
    if (next != arguments.size())
        return false;
    result = std::move(out);
    return true;
}

// The two-digit year is the year less 2000, so 2009 gives "09"; this holds for 2000 to 2099. A
// month outside 1 to 12 gives an empty name rather than a read outside the table.
std::string ArchiveDateText(const OleDateTime& time) {
    const int month = time.GetMonth();
    return platform::Format("%02d-%s-%02d", time.GetDay(),
                            month >= 1 && month <= 12 ? MonthNames[month - 1] : "", time.GetYear() - 2000);
}

// The clock reading is written as it stands, with no shift between zones: 13:05 on 20 April 2024
// gives "202404201305".
std::string SynopticDateText(const OleDateTime& time) {
    return platform::Format("%04d%02d%02d%02d%02d", time.GetYear(), time.GetMonth(), time.GetDay(),
                            time.GetHour(), time.GetMinute());
}

// The order and type of each argument list are a contract with the source's submiturl template.
// FillTemplate catches a wrong count or type, but not two values of one type in the wrong order:
// the point forecast takes longitude first, the DWML forecast latitude first.
bool WxRequest::BuildRequestPath(std::string& path) const {
    if (!source)
        return false;
    std::vector<TemplateArgument> arguments;
    switch (source->sourceid) {
    case WxSourcePointForecast: {
        // Strictly inside this box the request says "all", elsewhere "gfs": latitude 40, longitude
        // -105 gives "all", and latitude 61, longitude -150 gives "gfs".
        const bool conus = latitude > 24.74 && latitude < 49.35 && longitude > -124.79 && longitude < -66.95;
        // The end date sent is the day after the period's last; adding a span rather than raising
        // the day number carries 30 April over to 1 May.
        const OleDateTime end = endTime + OleDateTimeSpan(1.0);
        arguments = {longitude,
                     latitude,
                     std::string(conus ? "all" : "gfs"),
                     startTime.GetYear(),
                     startTime.GetMonth(),
                     startTime.GetDay(),
                     end.GetYear(),
                     end.GetMonth(),
                     end.GetDay()};
        break;
    }
    case WxSourceObservationArchive:
        // Asks for ten days ahead of the period as well. The station id is percent-encoded so that
        // a character such as "&" in it cannot break up the query.
        arguments = {platform::PercentEncode(stationId), ArchiveDateText(startTime - OleDateTimeSpan(10.0)),
                     ArchiveDateText(endTime)};
        break;
    case WxSourceSynoptic:
        // One day is added on both sides of the period, and the token is encoded for the same
        // reason as the station id.
        arguments = {platform::PercentEncode(stationId), SynopticDateText(startTime - OleDateTimeSpan(1.0)),
                     SynopticDateText(endTime + OleDateTimeSpan(1.0)),
                     platform::PercentEncode(source->token)};
        break;
    case WxSourceForecastDwml:
        arguments = {latitude, longitude};
        break;
    default:
        return false;
    }
    return FillTemplate(source->submiturl, arguments, path);
}

// This path is fixed here instead of coming from a template, because the source in use is then the
// observation service and its submiturl is not the forecast's.
std::string WxRequest::BuildForecastPath() const {
    return platform::Format("/MapClick.php?lat=%.6f&lon=%.6f&FcstType=digitalDWML", latitude, longitude);
}

// Only the Synoptic source has a station query, and its template must hold exactly one string
// conversion, for the token.
bool WxRequest::BuildStationsQuery(std::string& path) const {
    if (!source || source->sourceid != WxSourceSynoptic)
        return false;
    return FillTemplate(source->stationsquery, {platform::PercentEncode(source->token)}, path);
}

// Failure texts are added to error, not put in its place, so a caller may collect those of several
// exchanges. A cancel returns false with cancelled set and error untouched, so callers look at
// cancelled before they show error.
bool WxRequest::Send(const std::string& host, const std::string& path, std::string& answer,
                     std::string& error) {
    answer.clear();
    if (!IsValidHost(host)) {
        error += NetworkError;
        error += "The service's host name is not valid.";
        return false;
    }
    // Puts a slash between host and path only where the path lacks one; an empty path becomes "/".
    const std::string url = "https://" + host + (path.empty() || path[0] != '/' ? "/" : "") + path;
    platform::Http http(httpOptions);
    if (cancelTest)
        http.SetCancelTest(cancelTest);
    // An empty POST, as the services expect.
    platform::HttpResponse response = http.Post(url, {});
    // Tested ahead of the transfer, so that the user's own cancel is not reported as a failed
    // connection.
    if (response.cancelled) {
        cancelled = true;
        return false;
    }
    if (!response.transferred) {
        error += NetworkError;
        error += response.error.empty() ? std::string("The connection failed.") : response.error;
        return false;
    }
    if (!response.IsSuccess()) {
        error += NetworkError;
        error += platform::Format("The server answered with HTTP status %ld.", response.status);
        return false;
    }
    // A successful answer may still have an empty body; judging that is left to the caller.
    answer = std::move(response.body);
    return true;
}

// Turns a converter's result code into the user's text. Most codes only select a member that must
// have been filled when the code was returned; a code not listed here gives the caller's own
// conversionError.
std::string WxRequest::StreamProblemText(int result, const std::string& conversionError) const {
    if (result == StreamForecastGap)
        return platform::Format(
            "The forecast starts %d hours after the last observation, and a weather stream may skip at most "
            "3 "
            "hours, so nothing was written.\n\nTo append the forecast, end the period today, or untick "
            "\"Append 7 Day NWS MapClick Forecast\".",
            forecastGapHours);
    if (result == StreamNotUsable)
        return "The weather stream would not open in Quenlor6, so nothing was written:\n\n" + streamProblem;
    if (result == StreamNotWhole)
        return streamProblem;
    if (result == AnswerDamaged)
        return answerProblem;
    if (result == SaveFailed)
        return saveProblem;
    return conversionError;
}

// bad_alloc derives from std::exception, so its handler has to stand first to give its own
// message.
int WxRequest::Download() {
    // Runs on a worker: nothing may escape it, not even an allocation failure.
    try {
        return DownloadUnguarded();
    } catch (const std::bad_alloc&) {
        message = "There was not enough memory to take in the service's answer; nothing was written.";
    } catch (const std::exception& problem) {
        message = std::string("The download stopped on an error; nothing was written:\n\n") + problem.what();
    }
    return 0;
}

// Guards the station list as Download guards the weather, with messages of its own.
int WxRequest::DownloadStationList() {
    try {
        return DownloadStationListUnguarded();
    } catch (const std::bad_alloc&) {
        message = "There was not enough memory to take in the station list.";
    } catch (const std::exception& problem) {
        message = std::string("The station list could not be fetched:\n\n") + problem.what();
    }
    return 0;
}

// Clears what an earlier call left, builds the path, fetches the answer and, for station
// observations, the forecast to append, then hands both to the source's reader. Problems gather in
// error and are shown only on failure; on success message is put together from the notes the steps
// left in members.
int WxRequest::DownloadUnguarded() {
    // The same object may be used for another download. Later steps test several of these members
    // for being empty, so an old text would be taken for a problem of this answer.
    message.clear();
    forecastGapHours = 0;
    streamProblem.clear();
    forecastProblem.clear();
    forecastNote.clear();
    answerProblem.clear();
    missingHours.clear();
    periodNote.clear();
    repeatedHours.clear();
    clockZone.clear();
    answerFault.clear();
    answerFaultLine.clear();
    clockFrom = ClockFrom::Unknown;
    forecastFirstHour.reset();
    cancelled = false;
    precipitationEstimated = false;
    if (!source)
        return 0;
    std::string path;
    if (!BuildRequestPath(path)) {
        message = "The request template of this source does not match its values; nothing was sent.";
        return 0;
    }
    std::string answer, forecastAnswer, error;
    if (!Send(source->connecturl, path, answer, error)) {
        // An empty message is how a cancel is told from a failure.
        message = cancelled ? std::string() : error;
        return 0;
    }
    // Only these two sources give past readings that a forecast can follow; the others are
    // forecasts already.
    const bool observations =
        source->sourceid == WxSourceObservationArchive || source->sourceid == WxSourceSynoptic;
    if (appendForecast && observations && !forecastHost.empty()) {
        // A failed forecast leaves the observations to stand alone, and the user is told.
        std::string forecastError;
        if (!Send(forecastHost, BuildForecastPath(), forecastAnswer, forecastError)) {
            // With no forecast text AppendForecast returns at once, which leaves the reason in
            // forecastProblem standing. The copy in error is seen only if the observations fail as
            // well.
            forecastAnswer.clear();
            forecastProblem = forecastError;
            error += forecastError;
        } else if (forecastAnswer.empty()) {
            forecastProblem = "The forecast service answered with nothing.";
        }
        // A cancel during the second exchange gives up the observations too, before anything is
        // written.
        if (cancelled) {
            message.clear();
            return 0;
        }
    }

    int result = 0;
    switch (source->sourceid) {
    case WxSourcePointForecast:
        // This reader adds its own text to error and returns 1 or 0, so its result needs no
        // translation.
        result = SavePointStream(answer, error);
        break;
    case WxSourceObservationArchive: {
        const int converted = ConvertObservationXml(answer, forecastAnswer);
        // Compared with 1 because the failure codes are negative, and a plain truth test would
        // take -7 for success.
        result = converted == 1;
        if (!result)
            error += StreamProblemText(converted, "Error converting returned xml to wxs");
        break;
    }
    case WxSourceSynoptic: {
        const int converted = ConvertSynopticCsv(answer, forecastAnswer);
        result = converted == 1;
        if (!result)
            error += StreamProblemText(
                converted,
                "Error converting returned Synoptic csv to wxs. A required sensor is probably missing.");
        break;
    }
    case WxSourceForecastDwml: {
        // Stays in scope through the write below, since a refusal there may show a line of the
        // answer.
        const ConvertingAnswers converting(*this, answer, nullptr);
        std::vector<WxObservation> list = ConvertForecastDwml(answer, true);
        // An empty list is not written at all; the 0 selects the general conversion text unless a
        // case below finds a better reason.
        int written = list.empty() ? 0 : WriteCheckedWxs(list);
        if (!answerProblem.empty())
            written = AnswerDamaged;
        else if (list.empty() && forecastFirstHour && startTime.IsValid() && endTime.IsValid()) {
            // A forecast whose hours all lie outside the period: the hours asked for are missing.
            OleDateTime earliest, latest;
            PresentHours(earliest, latest);
            // A forecast cannot cover hours already past, so the missing hours count from the
            // later of the period's start and the latest the present may be. With the present at
            // 15:00 on the 20th and a period of the 18th to the 21st, they run from 15:00 on the
            // 20th; for a period of the 10th to the 12th, from lies after to and the text says the
            // period is past.
            const OleDateTime from = std::max(startTime, latest);
            // The period runs to the last hour of its end day, whatever hour endTime holds.
            const OleDateTime to(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
            streamProblem =
                "The forecast service's answer begins at " + TimeText(*forecastFirstHour) +
                (from < to || from == to ? ": " + MissingText(from, to) + ", so nothing was written."
                                         : ", and the period asked for lies in the past: a forecast "
                                           "has no hours for it, so nothing was written.");
            written = StreamNotWhole;
        }
        result = written == 1;
        if (!result)
            error += StreamProblemText(written, "Error converting returned MapClick data wxs.");
        break;
    }
    default:
        break;
    }
    // Each note is set off by a blank line only when text stands before it, and message stays
    // empty when there is nothing to tell.
    if (result == 1) {
        message = missingHours;
        if (!repeatedHours.empty())
            message += (message.empty() ? "" : "\n\n") + repeatedHours;
        if (precipitationEstimated)
            message +=
                (message.empty() ? "" : "\n\n") +
                std::string("Hourly precipitation could not be derived from the station's totals and was "
                            "written as 0.");
        if (!forecastProblem.empty())
            message +=
                (message.empty() ? "" : "\n\n") +
                std::string("The 7 day forecast could not be appended; the stream holds the observations "
                            "only:\n\n") +
                forecastProblem;
        if (!forecastNote.empty())
            message += (message.empty() ? "" : "\n\n") + forecastNote;
        if (!periodNote.empty())
            message += (message.empty() ? "" : "\n\n") + periodNote;
        return 1;
    }
    // After a failed forecast this holds its network error ahead of the conversion's own text.
    message = error;
    return 0;
}

int WxRequest::DownloadStationListUnguarded() {
    message.clear();
    cancelled = false;
    std::string path;
    if (!BuildStationsQuery(path)) {
        message = "The station-list template of this source does not match its values; nothing was sent.";
        return 0;
    }
    std::string answer, error;
    if (!Send(source->connecturl, path, answer, error)) {
        message = cancelled ? std::string() : error;
        return 0;
    }
    // The table serves only to prove that the answer can be read and is then dropped; the file
    // gets the service's text unchanged. Parsing first keeps an unreadable answer from reaching
    // outputPath.
    StationTable check;
    std::string jsonError;
    if (!ParseSynopticStations(answer, check, jsonError)) {
        message = "The station list is not valid JSON:\n\n" + jsonError;
        return 0;
    }
    std::string failure;
    if (!SaveText(outputPath, answer, failure)) {
        message = "Error opening output file: " + failure;
        return 0;
    }
    return 1;
}

// Extends the observations with the forecast hours after them. Only a record later than the last
// one is added, so a list in ascending order stays so. What could not be added is told through
// forecastProblem, forecastNote or forecastGapHours.
void WxRequest::AppendForecast(std::vector<WxObservation>& list, const std::string& forecastAnswer) {
    if (forecastAnswer.empty())
        return;
    const std::vector<WxObservation> forecast = ConvertForecastDwml(forecastAnswer, false);
    if (!answerProblem.empty()) {
        // A damaged forecast is left out whole; the observations stand alone, and the user is told
        // what was wrong with it (the stream itself is written).
        forecastProblem = answerFault + ":\n\n" + answerFaultLine;
        // The damage was the forecast's alone; left set, it would read as damage to the
        // observations.
        answerProblem.clear();
        answerFault.clear();
        answerFaultLine.clear();
        return;
    }
    // The count and the last time are taken before the loop, which can both lengthen the list and
    // replace its last record.
    const size_t observations = list.size();
    const OleDateTime lastObservation = list.empty() ? OleDateTime() : list.back().time;
    if (forecast.empty())
        forecastProblem = "The forecast service's answer held no forecast hours (it was not a forecast "
                          "document, or an empty one).";
    bool added = false;
    // The forecast's readings of the observations' last clock hour that cannot be told from it.
    std::vector<const WxObservation*> untold;
    for (const WxObservation& record : forecast) {
        if (!record.time.IsValid())
            continue;
        // The same clock reading is normally the same hour, and the observation wins over the
        // forecast. The exception is a clock that went back, which only the offsets of both
        // readings can show.
        if (!list.empty() && list.back().time.IsValid() && record.time == list.back().time) {
            WxObservation& back = list.back();
            if (record.utcOffsetMinutes && back.utcOffsetMinutes) {
                // The clock went back: the hour given again on standard time is the hour after,
                // merged as the observations' own repeated hour is.
                if (*record.utcOffsetMinutes < *back.utcOffsetMinutes) {
                    // 01:00 at -420 minutes comes an hour after 01:00 at -360, so the later
                    // reading is kept with the rain of both: 0.05 and 0.02 give 0.07. A missing
                    // amount counts as nothing, so that -999 is never added in.
                    WxObservation merged = record;
                    if (merged.hourlyPrecip == WxMissingValue)
                        merged.hourlyPrecip = back.hourlyPrecip;
                    else if (back.hourlyPrecip != WxMissingValue)
                        merged.hourlyPrecip += back.hourlyPrecip;
                    merged.repeatedHour = true;
                    // Read before back is overwritten: it tells whether the earlier reading was an
                    // observation or itself came from the forecast.
                    merged.repeatedAcrossAnswers = back.repeatedAcrossAnswers || !back.fromForecast;
                    back = merged;
                    added = true;
                }
            } else if (!back.fromForecast) {
                // The pointers stay valid because forecast is constant and lives to the end of
                // this method.
                untold.push_back(&record);
            }
            continue;
        }
        // A forecast hour earlier than the last record is passed over.
        if (list.empty() || (list.back().time.IsValid() && record.time > list.back().time)) {
            // A forecast after a past period leaves a gap the stream may not have.
            if (list.size() == observations && !list.empty()) {
                // Counted on the clock, as the main program reads the stream, and as the hours
                // passed, where both readings carry their offsets.
                double hours = (record.time - list.back().time).GetSpan() * 24.0;
                // From 23:00 at -360 to 02:00 at -420 the clock shows 3 hours but 4 passed, so the
                // gap counts as 4. When the clock goes forward the correction is negative, and the
                // maximum keeps the clock's count.
                if (record.utcOffsetMinutes && list.back().utcOffsetMinutes)
                    hours = std::max(
                        hours, hours + (*list.back().utcOffsetMinutes - *record.utcOffsetMinutes) / 60.0);
                // The extra 1/7200 of an hour is half a second, so that rounding in times held as
                // fractions of a day does not turn exactly 3 hours into too many.
                if (hours > 3.0 + 1.0 / 7200.0) {
                    forecastGapHours = static_cast<int>(std::lround(hours));
                    // The gap is tested before the first forecast hour is appended, so the list
                    // still holds the observations alone.
                    return;
                }
            }
            list.push_back(record);
            added = true;
        }
    }
    // A forecast hour of the clock hour the observations end with is the same hour, unless the
    // clock went back between them: where the observations' clock is not known, that is said.
    if (!untold.empty() &&
        wxzone::ClockChangeHours(lastObservation, lastObservation).Repeats(lastObservation)) {
        // A missing amount is -999, and the maximum with 0 keeps it out of the sum.
        double rain = 0;
        for (const WxObservation* record : untold)
            rain += std::max(record->hourlyPrecip, 0.0);
        forecastNote =
            "The forecast service's answer gives " + TimeText(lastObservation) +
            ", the hour the observations end with, an hour the clock repeats when daylight time "
            "ends; the observations' clock is not known, so it cannot be told whether the "
            "forecast's reading is of the same hour or of the hour after, and the stream keeps the "
            "observation's alone" +
            (rain > 0 ? platform::Format(", without the forecast's %.2f in of precipitation.", rain)
                      : std::string("."));
    }
    // A forecast that ends before the observations do adds nothing, and the user is told so.
    if (!forecast.empty() && !added && observations > 0)
        forecastProblem = "The forecast added no hour after the observations: its last hour, " +
                          TimeText(forecast.back().time) + ", is not after the last observation, " +
                          TimeText(lastObservation) + ".";
}

// Only the exact marker is replaced, so a measured amount stands. Without this step FormatWxs
// would print -999.00 as the hour's rain.
void WxRequest::FillMissingPrecipitation(std::vector<WxObservation>& list) {
    // No missing marker reaches the stream.
    for (WxObservation& record : list)
        if (record.hourlyPrecip == WxMissingValue)
            record.hourlyPrecip = 0;
}
