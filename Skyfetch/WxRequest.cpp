#include "Skyfetch/WxRequest.h"

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/Csv.h"
#include "Skyfetch/SolarPosition.h"
#include "Skyfetch/WxStations.h"
#include "platform/core/CFormat.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <sstream>
#include <stdexcept>
#include <tinyxml2.h>

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using platform::ReplaceFileWithText;

namespace {

const char* const NetworkError = "Network level error:\n\n";
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One conversion of a template: its text and the kind of argument it takes.
enum class ArgKind { Int, Double, String };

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
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(static_cast<size_t>(length) + 1);
    }
}

bool IsValidHost(const std::string& host) {
    if (host.empty())
        return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

bool LeadingInt(const char* text, int32_t& value) {
    int scanned = 0;
    if (!text || platform::CScan(text, "%d", &scanned) != 1)
        return false;
    value = scanned;
    return true;
}

// Observation-archive dates: "YYYY-MM-DD" or "M/D/YYYY", whatever the user's locale.
bool ReadArchiveDate(const std::string& text, int& year, int& month, int& day) {
    char tail = 0;
    if (platform::CScan(text, "%4d-%2d-%2d%c", &year, &month, &day, &tail) >= 3 &&
        (tail == 0 || tail == ' ' || tail == 'T'))
        return true;
    tail = 0;
    if (platform::CScan(text, "%2d/%2d/%4d%c", &month, &day, &year, &tail) >= 3 && (tail == 0 || tail == ' '))
        return true;
    return false;
}

bool SameTimeOrLater(const OleDateTime& a, const OleDateTime& b) {
    return a == b || a > b;
}

// A stream may skip at most this many hours between records, and so at either end of its period.
constexpr long StreamGapHours = 3;

long WholeHoursFrom(const OleDateTime& from, const OleDateTime& to) {
    return static_cast<long>(std::floor((to - from).GetSpan() * 24.0 + 1.0 / 7200.0));
}

std::string TimeText(const OleDateTime& t) {
    return platform::Format("%04d-%02d-%02d %02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                            t.GetMinute());
}

// A line of an answer as it may be shown: bounded, printable ASCII only (a stray byte would make
// the whole message text unreadable).
std::string ShownLine(const std::string& line) {
    std::string shown;
    for (char c : line.substr(0, 100))
        shown += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c;
    return line.size() > 100 ? shown + "..." : shown;
}

size_t TokenCount(const std::string& line) {
    std::istringstream in(line);
    size_t count = 0;
    for (std::string token; in >> token;)
        ++count;
    return count;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

bool FillTemplate(const std::string& pattern, const std::vector<TemplateArgument>& arguments,
                  std::string& result) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0", pattern[j]) && pattern[j] != '\0')
            ++j;
        size_t digits = 0;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && digits < 3)
            ++j, ++digits;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            digits = 0;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && digits < 3)
                ++j, ++digits;
        }
        bool longModifier = false;
        if (j < pattern.size() && pattern[j] == 'l') {
            longModifier = true;
            ++j;
        }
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
        const bool matches = (kind == ArgKind::Int && std::holds_alternative<int>(argument)) ||
                             (kind == ArgKind::Double && std::holds_alternative<double>(argument)) ||
                             (kind == ArgKind::String && std::holds_alternative<std::string>(argument));
        if (!matches)
            return false;
        // The spec is rebuilt without the length modifier: ints and doubles go through as they are.
        std::string spec = pattern.substr(i, j - i);
        if (longModifier)
            spec.pop_back();
        spec += conversion;
        out += FormatOne(spec, argument);
        i = j;
    }
    if (next != arguments.size())
        return false;
    result = std::move(out);
    return true;
}

std::vector<std::string> ReadDwmlValues(const tinyxml2::XMLElement* element, const char* name,
                                        const char* type) {
    std::vector<std::string> values;
    if (!element)
        return values;
    const tinyxml2::XMLElement* match = element->FirstChildElement(name);
    while (match) {
        const char* attribute = match->Attribute("type");
        if (!attribute || std::strcmp(attribute, type) == 0)
            break;
        match = match->NextSiblingElement(name);
    }
    if (!match)
        return values;
    for (const tinyxml2::XMLElement* value = match->FirstChildElement("value"); value;
         value = value->NextSiblingElement("value")) {
        const char* text = value->GetText();
        values.push_back(text ? text : "0");
    }
    return values;
}

std::string ArchiveDateText(const OleDateTime& time) {
    const int month = time.GetMonth();
    return platform::Format("%02d-%s-%02d", time.GetDay(),
                            month >= 1 && month <= 12 ? MonthNames[month - 1] : "", time.GetYear() - 2000);
}

std::string SynopticDateText(const OleDateTime& time) {
    return platform::Format("%04d%02d%02d%02d%02d", time.GetYear(), time.GetMonth(), time.GetDay(),
                            time.GetHour(), time.GetMinute());
}

bool WxRequest::BuildRequestPath(std::string& path) const {
    if (!source)
        return false;
    std::vector<TemplateArgument> arguments;
    switch (source->sourceid) {
    case WxSourcePointForecast: {
        const bool conus = latitude > 24.74 && latitude < 49.35 && longitude > -124.79 && longitude < -66.95;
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
        arguments = {platform::PercentEncode(stationId), ArchiveDateText(startTime - OleDateTimeSpan(10.0)),
                     ArchiveDateText(endTime)};
        break;
    case WxSourceSynoptic:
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

std::string WxRequest::BuildForecastPath() const {
    return platform::Format("/MapClick.php?lat=%.6f&lon=%.6f&FcstType=digitalDWML", latitude, longitude);
}

bool WxRequest::BuildStationsQuery(std::string& path) const {
    if (!source || source->sourceid != WxSourceSynoptic)
        return false;
    return FillTemplate(source->stationsquery, {platform::PercentEncode(source->token)}, path);
}

bool WxRequest::Send(const std::string& host, const std::string& path, std::string& answer,
                     std::string& error) {
    answer.clear();
    if (!IsValidHost(host)) {
        error += NetworkError;
        error += "The service's host name is not valid.";
        return false;
    }
    const std::string url = "https://" + host + (path.empty() || path[0] != '/' ? "/" : "") + path;
    platform::Http http(httpOptions);
    if (cancelTest)
        http.SetCancelTest(cancelTest);
    // An empty POST, as the services expect.
    platform::HttpResponse response = http.Post(url, {});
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
    answer = std::move(response.body);
    return true;
}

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
    return conversionError;
}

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

int WxRequest::DownloadUnguarded() {
    message.clear();
    forecastGapHours = 0;
    streamProblem.clear();
    forecastProblem.clear();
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
        message = cancelled ? std::string() : error;
        return 0;
    }
    const bool observations =
        source->sourceid == WxSourceObservationArchive || source->sourceid == WxSourceSynoptic;
    if (appendForecast && observations && !forecastHost.empty()) {
        // A failed forecast leaves the observations to stand alone, and the user is told.
        std::string forecastError;
        if (!Send(forecastHost, BuildForecastPath(), forecastAnswer, forecastError)) {
            forecastAnswer.clear();
            forecastProblem = forecastError;
            error += forecastError;
        } else if (forecastAnswer.empty()) {
            forecastProblem = "The forecast service answered with nothing.";
        }
        if (cancelled) {
            message.clear();
            return 0;
        }
    }

    int result = 0;
    switch (source->sourceid) {
    case WxSourcePointForecast: {
        std::vector<std::string> lines;
        std::string line;
        for (char c : answer) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(std::move(line));
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty())
            lines.push_back(line);
        WxStream stream;
        stream.ReadLines(lines);
        if (stream.records.empty()) {
            error += "The point-forecast service did not answer with a weather stream.";
            break;
        }
        std::string text;
        for (const std::string& l : lines)
            text += l + "\r\n";
        // The service's stream is checked as the converters' streams are: the user's earlier file
        // is replaced only by one the main program reads.
        const int written = WriteCheckedText(text);
        result = written == 1;
        if (!result)
            error += StreamProblemText(written, "Error opening output file");
        break;
    }
    case WxSourceObservationArchive: {
        const int converted = ConvertObservationXml(answer, forecastAnswer);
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
        std::vector<WxObservation> list = ConvertForecastDwml(answer, true);
        const int written = list.empty() ? 0 : WriteCheckedWxs(list);
        result = written == 1;
        if (!result)
            error += StreamProblemText(written, "Error converting returned MapClick data wxs.");
        break;
    }
    default:
        break;
    }
    if (result == 1) {
        message.clear();
        if (precipitationEstimated)
            message =
                "Hourly precipitation could not be derived from the station's totals and was written as 0.";
        if (!forecastProblem.empty())
            message +=
                (message.empty() ? "" : "\n\n") +
                std::string("The 7 day forecast could not be appended; the stream holds the observations "
                            "only:\n\n") +
                forecastProblem;
        return 1;
    }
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
    StationTable check;
    std::string jsonError;
    if (!ParseSynopticStations(answer, check, jsonError)) {
        message = "The station list is not valid JSON:\n\n" + jsonError;
        return 0;
    }
    if (!ReplaceFileWithText(outputPath, answer)) {
        message = "Error opening output file";
        return 0;
    }
    return 1;
}

void WxRequest::AppendForecast(std::vector<WxObservation>& list, const std::string& forecastAnswer) {
    if (forecastAnswer.empty())
        return;
    const std::vector<WxObservation> forecast = ConvertForecastDwml(forecastAnswer, false);
    const size_t observations = list.size();
    const OleDateTime lastObservation = list.empty() ? OleDateTime() : list.back().time;
    if (forecast.empty())
        forecastProblem = "The forecast service's answer held no forecast hours (it was not a forecast "
                          "document, or an empty one).";
    for (const WxObservation& record : forecast) {
        if (!record.time.IsValid())
            continue;
        if (list.empty() || (list.back().time.IsValid() && record.time > list.back().time)) {
            // A forecast after a past period leaves a gap the stream may not have.
            if (list.size() == observations && !list.empty()) {
                const double hours = (record.time - list.back().time).GetSpan() * 24.0;
                if (hours > 3.0 + 1.0 / 7200.0) {
                    forecastGapHours = static_cast<int>(std::lround(hours));
                    return;
                }
            }
            list.push_back(record);
        }
    }
    // A forecast that ends before the observations do adds nothing, and the user is told so.
    if (!forecast.empty() && list.size() == observations && observations > 0)
        forecastProblem = "The forecast added no hour after the observations: its last hour, " +
                          TimeText(forecast.back().time) + ", is not after the last observation, " +
                          TimeText(lastObservation) + ".";
}

void WxRequest::FillMissingPrecipitation(std::vector<WxObservation>& list) {
    // No missing marker reaches the stream.
    for (WxObservation& record : list)
        if (record.hourlyPrecip == WxMissingValue)
            record.hourlyPrecip = 0;
}

int WxRequest::ConvertObservationXml(const std::string& answer, const std::string& forecastAnswer) {
    tinyxml2::XMLDocument doc;
    if (answer.empty() || doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return 0;
    std::vector<WxObservation> list;
    for (const tinyxml2::XMLElement* row = root->FirstChildElement("row"); row;
         row = row->NextSiblingElement("row")) {
        auto text = [row](const char* name) -> const char* {
            const tinyxml2::XMLElement* element = row->FirstChildElement(name);
            const char* value = element ? element->GetText() : nullptr;
            return value && *value ? value : nullptr;
        };
        auto whole = [&text](const char* name, int32_t& value) {
            const char* t = text(name);
            if (t && !LeadingInt(t, value))
                value = 0;
        };
        auto decimal = [&text](const char* name, double& value) {
            if (const char* t = text(name))
                value = platform::CAtof(t);
        };
        WxObservation record;
        whole("dry_temp", record.temperature);
        whole("rh", record.humidity);
        whole("wind_sp", record.windSpeed);
        whole("wind_dir", record.windDirection);
        whole("solradiation", record.solarRadiation);
        whole("pp_dur", record.precipDuration);
        decimal("pp_amt", record.precipAmount);
        decimal("latitude", record.latitude);
        decimal("longitude", record.longitude);
        int32_t gustSpeed = WxMissing, gustDirection = WxMissing, hour = -1;
        whole("peakgustspeed", gustSpeed);
        whole("peakgustdir", gustDirection);
        whole("obs_tm", hour);

        int year = 0, month = 0, day = 0;
        const char* date = text("obs_dt");
        if (!date || !ReadArchiveDate(date, year, month, day) || hour < 0 || hour > 23)
            continue; // a row without a readable time cannot be placed in the stream
        record.time = OleDateTime(year, month, day, hour, 0, 0);
        if (!record.time.IsValid())
            continue;
        if (gustWinds == 1 && gustSpeed != WxMissing && gustDirection != WxMissing &&
            gustSpeed > record.windSpeed) {
            record.windSpeed = gustSpeed;
            record.windDirection = gustDirection;
        }
        if (record.temperature == WxMissing || record.humidity == WxMissing ||
            record.windSpeed == WxMissing || record.windDirection == WxMissing)
            continue;
        list.push_back(record);
    }
    if (list.empty())
        return -1;
    // Without a starting observation every hour is written dry, and the user is told so; hours
    // before a starting observation lie before the period and are not written.
    if (ComputeHourlyPrecip(list) != 0)
        precipitationEstimated = true;
    FillMissingPrecipitation(list);
    ComputeCloudCover(list);
    AppendForecast(list, forecastAnswer);
    if (forecastGapHours > 0)
        return StreamForecastGap;
    FillMissingPrecipitation(list);
    return WriteCheckedWxs(list);
}

int WxRequest::ConvertSynopticCsv(const std::string& answer, const std::string& forecastAnswer) {
    std::vector<std::string> lines;
    {
        std::istringstream in(answer);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    size_t headerLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > 4 && lines[i][0] != '#') {
            headerLine = i;
            break;
        }
    if (headerLine == lines.size())
        return -4;
    std::istringstream headerStream(lines[headerLine]);
    const std::vector<std::string> header = SplitCsvLine(headerStream);
    const int stationColumn = FindCsvColumnByPrefix("Station_ID", header);
    const int timeColumn = FindCsvColumnByPrefix("Date_Time", header);
    const int temperatureColumn = FindCsvColumnByPrefix("air_temp", header);
    const int humidityColumn = FindCsvColumnByPrefix("relative_humidity", header);
    const int speedColumn = FindCsvColumnByPrefix("wind_speed", header);
    const int directionColumn = FindCsvColumnByPrefix("wind_direction", header);
    const int gustColumn = FindCsvColumnByPrefix("wind_gust", header);
    const int peakDirectionColumn = FindCsvColumnByPrefix("peak_wind_direction", header);
    const int solarColumn = FindCsvColumnByPrefix("solar_radiation", header);
    const int precipColumn = FindCsvColumnByPrefix("precip_accum", header);
    const bool gusts = gustWinds == 1;
    if (stationColumn < 0 || timeColumn < 0 || temperatureColumn < 0 || humidityColumn < 0 ||
        speedColumn < 0 || directionColumn < 0 || solarColumn < 0 || precipColumn < 0 ||
        (gusts && (gustColumn < 0 || peakDirectionColumn < 0)))
        return -1;
    size_t needed =
        static_cast<size_t>(std::max({stationColumn, timeColumn, temperatureColumn, humidityColumn,
                                      speedColumn, directionColumn, solarColumn, precipColumn})) +
        1;
    if (gusts)
        needed = std::max(needed, static_cast<size_t>(std::max(gustColumn, peakDirectionColumn)) + 1);

    // A cell's decimal number; false when it is empty, does not begin with one, or is too large for
    // an observation's whole-number fields.
    auto number = [](const std::string& cell, double& value) {
        return !cell.empty() && platform::CScan(cell, "%lf", &value) == 1 && std::isfinite(value) &&
               std::fabs(value) < 1e9;
    };
    std::vector<WxObservation> list;
    double previousAccumulation = 10000000.0;
    for (size_t i = headerLine + 1; i < lines.size(); ++i) {
        if (lines[i].size() <= 4)
            continue;
        std::istringstream rowStream(lines[i]);
        const std::vector<std::string> cells = SplitCsvLine(rowStream);
        if (cells.size() < needed)
            continue;
        const OleDateTime parsed = ParseIsoTime(cells[timeColumn]);
        if (!parsed.IsValid())
            continue;
        WxObservation record;
        record.time =
            OleDateTime(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay(), parsed.GetHour(), 0, 0);
        double temperature = 0, humidity = 0, speed = 0;
        if (!number(cells[temperatureColumn], temperature) || !number(cells[humidityColumn], humidity) ||
            !number(cells[speedColumn], speed))
            continue;
        record.temperature = static_cast<int32_t>(std::round(temperature));
        record.humidity = static_cast<int32_t>(std::round(humidity));
        record.windSpeed = static_cast<int32_t>(std::round(speed));
        double direction = 0, solar = 0, accumulation = 0;
        if (!cells[directionColumn].empty() && !number(cells[directionColumn], direction))
            continue;
        if (!cells[solarColumn].empty() && !number(cells[solarColumn], solar))
            continue;
        if (!cells[precipColumn].empty() && !number(cells[precipColumn], accumulation))
            continue;
        record.windDirection = static_cast<int32_t>(std::round(direction));
        record.solarRadiation = static_cast<int32_t>(std::round(solar));
        const double hourly = accumulation - previousAccumulation;
        record.hourlyPrecip = hourly >= 0 ? hourly : 0.0;
        previousAccumulation = accumulation;
        record.latitude = latitude;
        record.longitude = longitude;
        if (gusts) {
            double gust = 0, peakDirection = 0;
            // An empty gust cell means no gust was measured: the sustained speed stands.
            if (number(cells[gustColumn], gust) && gust > record.windSpeed)
                record.windSpeed = static_cast<int32_t>(std::round(gust));
            record.windDirection = number(cells[peakDirectionColumn], peakDirection)
                                       ? static_cast<int32_t>(std::round(peakDirection))
                                       : 0;
        }
        if (!list.empty()) {
            const WxObservation& last = list.back();
            if (last.time.GetHour() == record.time.GetHour() &&
                last.time.GetDayOfYear() == record.time.GetDayOfYear()) {
                record.hourlyPrecip += last.hourlyPrecip;
                list.pop_back();
            }
        }
        list.push_back(record);
    }
    ComputeCloudCover(list);
    std::vector<WxObservation> period;
    for (const WxObservation& record : list)
        if (SameTimeOrLater(record.time, startTime) && SameTimeOrLater(endTime, record.time))
            period.push_back(record);
    AppendForecast(period, forecastAnswer);
    if (forecastGapHours > 0)
        return StreamForecastGap;
    FillMissingPrecipitation(period);
    return WriteCheckedWxs(period);
}

std::vector<WxObservation> WxRequest::ConvertForecastDwml(const std::string& answer, bool primary) {
    std::vector<WxObservation> list;
    tinyxml2::XMLDocument doc;
    if (answer.empty() || doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS)
        return list;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    const tinyxml2::XMLElement* data = root ? root->FirstChildElement("data") : nullptr;
    if (!data)
        return list;
    const tinyxml2::XMLElement* layout = data->FirstChildElement("time-layout");
    const tinyxml2::XMLElement* parameters = layout ? layout->NextSiblingElement("parameters") : nullptr;
    if (!parameters)
        return list;
    std::vector<std::string> startTimes;
    const tinyxml2::XMLElement* start = layout->FirstChildElement("start-valid-time");
    const tinyxml2::XMLElement* end = layout->FirstChildElement("end-valid-time");
    for (; start && end; start = start->NextSiblingElement("start-valid-time"),
                         end = end->NextSiblingElement("end-valid-time"))
        startTimes.push_back(start->GetText() ? start->GetText() : "");
    const size_t count = startTimes.size();
    if (count == 0)
        return list;

    const auto temperatures = ReadDwmlValues(parameters, "temperature", "hourly");
    const auto probabilities = ReadDwmlValues(parameters, "probability-of-precipitation", "floating");
    const auto speeds = ReadDwmlValues(parameters, "wind-speed", "sustained");
    const auto gusts = ReadDwmlValues(parameters, "wind-speed", "gust");
    const auto directions = ReadDwmlValues(parameters, "direction", "wind");
    const auto clouds = ReadDwmlValues(parameters, "cloud-amount", "total");
    const auto humidities = ReadDwmlValues(parameters, "humidity", "relative");
    const auto amounts = ReadDwmlValues(parameters, "hourly-qpf", "floating");
    for (const auto* values :
         {&temperatures, &probabilities, &speeds, &gusts, &directions, &clouds, &humidities, &amounts})
        if (values->size() != count)
            return list;

    if (primary) {
        const tinyxml2::XMLElement* location = data->FirstChildElement("location");
        const tinyxml2::XMLElement* height = location ? location->FirstChildElement("height") : nullptr;
        int32_t value = 0;
        if (height && LeadingInt(height->GetText(), value))
            elevation = value;
    }
    for (size_t i = 0; i < count; ++i) {
        WxObservation record;
        record.time = ParseIsoTime(startTimes[i]);
        // An hour that cannot be placed has no place in the stream.
        if (!record.time.IsValid())
            continue;
        record.temperature = platform::CAtoi(temperatures[i]);
        record.humidity = platform::CAtoi(humidities[i]);
        record.cloudCover = platform::CAtoi(clouds[i]);
        record.windDirection = platform::CAtoi(directions[i]);
        record.windSpeed = platform::CAtoi(speeds[i]);
        record.hourlyPrecip = static_cast<double>(static_cast<float>(platform::CAtof(amounts[i])));
        if (gustWinds == 1) {
            const int gust = platform::CAtoi(gusts[i]);
            if (gust > record.windSpeed)
                record.windSpeed = gust;
        }
        record.latitude = latitude;
        record.longitude = longitude;
        if (primary && record.time.IsValid() && endTime.IsValid() &&
            (record.time.GetYear() > endTime.GetYear() ||
             (record.time.GetYear() == endTime.GetYear() &&
              record.time.GetDayOfYear() > endTime.GetDayOfYear())))
            continue;
        list.push_back(record);
    }
    return list;
}

int WxRequest::ComputeHourlyPrecip(std::vector<WxObservation>& list) const {
    if (list.empty())
        return -2;
    size_t candidate = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const WxObservation& record = list[i];
        if ((record.time == startTime || record.time < startTime) && record.precipAmount == 0.0)
            candidate = i;
        if (record.time.GetDayOfYear() == startTime.GetDayOfYear() &&
            record.time.GetYear() == startTime.GetYear())
            break;
    }
    if (candidate == list.size())
        return -2;
    std::deque<double> window(23, 0.0);
    OleDateTime previous = list[candidate].time - OleDateTimeSpan(1.0 / 24.0);
    for (size_t i = candidate; i < list.size(); ++i) {
        WxObservation& record = list[i];
        const double days = (record.time - previous).GetSpan();
        long hours = static_cast<long>(
            (days + (days < 0 ? -OleDateTime::HalfSecond : OleDateTime::HalfSecond)) * 24.0);
        if (hours > 24)
            hours = 24;
        const double rolling = record.precipAmount < 0 ? 0.0 : record.precipAmount;
        for (long h = 0; h < hours && !window.empty(); ++h)
            window.pop_front();
        while (window.size() < 23)
            window.push_back(0.0);
        float sum = 0;
        for (double value : window)
            sum += static_cast<float>(value);
        double hourly = rolling - sum;
        if (hourly < 0.001)
            hourly = 0;
        window.push_back(hourly);
        record.hourlyPrecip = hourly;
        previous = record.time;
    }
    return 0;
}

void WxRequest::ComputeCloudCover(std::vector<WxObservation>& list) const {
    for (WxObservation& record : list) {
        if (record.solarRadiation <= 0 || record.hourlyPrecip > 0) {
            record.cloudCover = 100;
            continue;
        }
        const OleDateTime& t = record.time;
        const double clearSky = ComputeClearSkySolar(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                                                     t.GetMinute(), record.latitude, elevation);
        if (clearSky < 0) {
            // No sun position to compare with: overcast.
            record.cloudCover = 100;
            continue;
        }
        const double ratio = clearSky > 100 ? record.solarRadiation / clearSky * 100.0 : 100.0;
        record.cloudCover =
            std::clamp(static_cast<int32_t>(std::trunc(100.0 - std::min(ratio, 1000.0))), 0, 100);
    }
}

int WxRequest::WriteWxs(const std::vector<WxObservation>& list) const {
    return ReplaceFileWithText(outputPath, FormatWxs(list, elevation, gustWinds != 0, startTime)) ? 1 : -3;
}

int WxRequest::WriteCheckedWxs(const std::vector<WxObservation>& list) {
    return WriteCheckedText(FormatWxs(list, elevation, gustWinds != 0, startTime));
}

int WxRequest::WriteCheckedText(const std::string& text) {
    // Only a stream that the main program's reader takes is written.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    WxStream stream;
    stream.ReadLines(lines);
    if (stream.Validate(streamProblem) != -1)
        return StreamNotUsable;
    if (!CheckStreamLines(text))
        return StreamNotWhole;
    std::vector<OleDateTime> times;
    for (const WxRecord& record : stream.records)
        times.push_back(record.time);
    if (!CheckStreamPeriod(times))
        return StreamNotWhole;
    return ReplaceFileWithText(outputPath, text) ? 1 : -3;
}

bool WxRequest::CheckStreamLines(const std::string& text) {
    // Before the records: the header's keyword lines, the column header and blank lines; from
    // the first record on, only records (and blank lines). Any other line is one the main
    // program would skip: a cut or damaged answer.
    std::istringstream in(text);
    bool inRecords = false;
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The main program reads a line in pieces of 159 characters, its CR LF included: the
        // rest of a longer line would come as a line of its own.
        if (line.size() > 157) {
            streamProblem = platform::Format("Line %d of the stream is longer than Quenlor6 reads a line, so "
                                             "nothing was written:\n\n",
                                             static_cast<int>(number)) +
                            ShownLine(line);
            return false;
        }
        if (TokenCount(line) == 0)
            continue;
        WxRecord record;
        if (record.FromLine(line) == 10 && TokenCount(line) == 10) {
            if (!record.time.IsValid()) {
                streamProblem = platform::Format("Line %d of the stream holds a date or time that is not in "
                                                 "the calendar, so nothing was written:\n\n",
                                                 static_cast<int>(number)) +
                                ShownLine(line);
                return false;
            }
            inRecords = true;
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (!inRecords && (StartsWithNoCase(first, "RAWS") || StartsWithNoCase(first, "Year")))
            continue;
        streamProblem = platform::Format("Line %d of the stream is not a weather record; Quenlor6 would "
                                         "skip it, so nothing was written:\n\n",
                                         static_cast<int>(number)) +
                        ShownLine(line);
        return false;
    }
    return true;
}

bool WxRequest::CheckStreamPeriod(const std::vector<OleDateTime>& times) {
    if (!source || times.empty() || !startTime.IsValid() || !endTime.IsValid())
        return true;
    const int sourceid = source->sourceid;
    // The forecast of the national weather service begins at the present hour and ends where its
    // days do: its hours are what it has, whatever the period.
    if (sourceid == WxSourceForecastDwml)
        return true;
    const OleDateTime first = startTime;
    const OleDateTime last(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
    if (WholeHoursFrom(first, times.front()) > StreamGapHours) {
        streamProblem = "The service's answer begins at " + TimeText(times.front()) +
                        ", but the period asked for begins at " + TimeText(first) + ": the hours from " +
                        TimeText(first) + " to " + TimeText(times.front() - OleDateTimeSpan(1.0 / 24.0)) +
                        " are missing, so nothing was written.";
        return false;
    }
    // Observations reach the present at most, and a station reports late: their end is checked
    // once the period lies a day in the past.
    const bool observations = sourceid == WxSourceObservationArchive || sourceid == WxSourceSynoptic;
    const OleDateTime now = presentTime ? *presentTime : OleDateTime::GetCurrentTime();
    if (observations && !(endTime + OleDateTimeSpan(1.0) < now))
        return true;
    if (WholeHoursFrom(times.back(), last) > StreamGapHours) {
        streamProblem = "The service's answer ends at " + TimeText(times.back()) +
                        ", but the period asked for runs to " + TimeText(last) + ": the hours from " +
                        TimeText(times.back() + OleDateTimeSpan(1.0 / 24.0)) + " to " + TimeText(last) +
                        " are missing, so nothing was written.";
        return false;
    }
    return true;
}
