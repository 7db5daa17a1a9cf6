#include "Skyfetch/WxRequest.h"

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/Csv.h"
#include "Skyfetch/SolarPosition.h"
#include "Skyfetch/WxStations.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tinyxml2.h>
#include <type_traits>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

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

// A number as the whole text gives it (blanks around it allowed): a cut or run-together value is
// no number.
bool ReadWholeNumber(std::string_view text, double& value) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    return problem == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// No weather value comes near this: a larger one is damage, not weather.
constexpr double LargestValue = 1e6;

bool ReadFieldNumber(std::string_view text, double& value) {
    return ReadWholeNumber(text, value) && std::fabs(value) < LargestValue;
}

// A whole-number field takes the number's integer part.
bool ReadFieldInt(std::string_view text, int32_t& value) {
    double number = 0;
    if (!ReadFieldNumber(text, number))
        return false;
    value = static_cast<int32_t>(std::trunc(number));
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

// Line number (from 1) of the text, without its line end.
std::string AnswerLine(const std::string& text, size_t number) {
    size_t begin = 0;
    for (size_t n = 1; n < number && begin != std::string::npos; ++n) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos)
            ++begin;
    }
    if (begin == std::string::npos || begin > text.size())
        return {};
    const size_t end = text.find('\n', begin);
    std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

size_t TokenCount(const std::string& line) {
    std::istringstream in(line);
    size_t count = 0;
    for (std::string token; in >> token;)
        ++count;
    return count;
}

// Replaces the file with the text's bytes as they stand; false with the file and the system's
// reason in failure, the old file kept.
bool SaveText(const std::string& path, const std::string& text, std::string& failure) {
    platform::CrlfWriter out;
    if (out.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit)) {
        out.WriteBytes(text.data(), text.size());
        if (out.Commit())
            return true;
    }
    failure = out.FailureText();
    return false;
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

namespace {

// The "value" elements of the first child named name whose "type" is type.
std::vector<const tinyxml2::XMLElement*> ReadDwmlElements(const tinyxml2::XMLElement* element,
                                                          const char* name, const char* type) {
    std::vector<const tinyxml2::XMLElement*> values;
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
         value = value->NextSiblingElement("value"))
        values.push_back(value);
    return values;
}

} // namespace

std::vector<std::string> ReadDwmlValues(const tinyxml2::XMLElement* element, const char* name,
                                        const char* type) {
    std::vector<std::string> values;
    for (const tinyxml2::XMLElement* value : ReadDwmlElements(element, name, type)) {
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
    if (result == AnswerDamaged)
        return answerProblem;
    if (result == SaveFailed)
        return saveProblem;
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
    answerProblem.clear();
    missingHours.clear();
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
        // Whether it is a stream at all is asked of every line, a last one without its end too.
        WxStream stream;
        stream.ReadLines(lines);
        if (!line.empty())
            stream.ReadLines({line});
        if (stream.records.empty()) {
            error += "The point-forecast service did not answer with a weather stream.";
            break;
        }
        if (!AnswerIsWhole(answer, true, SourceLabel(WxSourcePointForecast))) {
            error += answerProblem;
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
        int written = list.empty() ? 0 : WriteCheckedWxs(list);
        if (!answerProblem.empty())
            written = AnswerDamaged;
        else if (list.empty() && forecastFirstHour && startTime.IsValid() && endTime.IsValid()) {
            // A forecast whose hours all lie outside the period: the hours asked for are missing.
            const OleDateTime from = std::max(startTime, PresentHour());
            const OleDateTime to(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
            streamProblem =
                "The forecast service's answer begins at " + TimeText(*forecastFirstHour) +
                (from < to || from == to ? ": the hours from " + TimeText(from) + " to " + TimeText(to) +
                                               " are missing, so nothing was written."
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
    if (result == 1) {
        message = missingHours;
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
    std::string failure;
    if (!SaveText(outputPath, answer, failure)) {
        message = "Error opening output file: " + failure;
        return 0;
    }
    return 1;
}

void WxRequest::AppendForecast(std::vector<WxObservation>& list, const std::string& forecastAnswer) {
    if (forecastAnswer.empty())
        return;
    const std::vector<WxObservation> forecast = ConvertForecastDwml(forecastAnswer, false);
    if (!answerProblem.empty()) {
        // A damaged forecast is left out whole; the observations stand alone, and the user is told.
        forecastProblem = answerProblem;
        answerProblem.clear();
        return;
    }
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
    const std::string label = SourceLabel(WxSourceObservationArchive);
    tinyxml2::XMLDocument doc;
    if (answer.empty())
        return 0;
    if (!AnswerIsWhole(answer, false, label))
        return AnswerDamaged;
    if (doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS) {
        // A page that is no XML at all is no archive answer; a document that breaks off is a cut one.
        if (answer.find("<row") == std::string::npos)
            return 0;
        const int line = doc.ErrorLineNum();
        answerProblem = platform::Format("Line %d of the %s's answer breaks off: it is not a whole "
                                         "document, so nothing was written:\n\n",
                                         line, label.c_str()) +
                        ShownLine(AnswerLine(answer, static_cast<size_t>(line)));
        return AnswerDamaged;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return 0;
    if (const tinyxml2::XMLElement* more = root->NextSiblingElement()) {
        answerProblem = platform::Format("Line %d of the %s's answer goes on after its document, so "
                                         "nothing was written:\n\n",
                                         more->GetLineNum(), label.c_str()) +
                        ShownLine(AnswerLine(answer, static_cast<size_t>(more->GetLineNum())));
        return AnswerDamaged;
    }
    std::vector<WxObservation> list;
    int rowNumber = 0;
    for (const tinyxml2::XMLElement* row = root->FirstChildElement("row"); row;
         row = row->NextSiblingElement("row")) {
        ++rowNumber;
        // A row is read whole or the answer is refused, naming it.
        std::string fault;
        auto damaged = [&]() {
            answerProblem = platform::Format("Row %d of the %s's answer (line %d) %s, so nothing was "
                                             "written:\n\n",
                                             rowNumber, label.c_str(), row->GetLineNum(), fault.c_str()) +
                            ShownLine(AnswerLine(answer, static_cast<size_t>(row->GetLineNum())));
            return AnswerDamaged;
        };
        // Absent: nullptr; present without text: "" (a value the station did not send).
        auto text = [row](const char* name) -> const char* {
            const tinyxml2::XMLElement* element = row->FirstChildElement(name);
            if (!element)
                return nullptr;
            const char* value = element->GetText();
            return value ? value : "";
        };
        auto isBlank = [](const char* t) {
            return std::all_of(t, t + std::strlen(t),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        };
        // A whole number (int32_t) or a decimal one (double); an empty element is a missing hour.
        auto number = [&](const char* name, auto& value, bool required) {
            const char* t = text(name);
            if (!t) {
                if (required)
                    fault = std::string("has no ") + name;
                return !required;
            }
            if (isBlank(t))
                return true;
            bool read = false;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>)
                read = ReadFieldNumber(t, value);
            else
                read = ReadFieldInt(t, value);
            if (!read) {
                fault = std::string("holds ") + name + " \"" + ShownLine(t) +
                        "\", which is not a number of weather";
                return false;
            }
            return true;
        };
        WxObservation record;
        int32_t gustSpeed = WxMissing, gustDirection = WxMissing, hour = WxMissing;
        if (!number("dry_temp", record.temperature, true) || !number("rh", record.humidity, true) ||
            !number("wind_sp", record.windSpeed, true) || !number("wind_dir", record.windDirection, true) ||
            !number("solradiation", record.solarRadiation, false) ||
            !number("pp_dur", record.precipDuration, false) ||
            !number("pp_amt", record.precipAmount, false) || !number("latitude", record.latitude, false) ||
            !number("longitude", record.longitude, false) || !number("peakgustspeed", gustSpeed, false) ||
            !number("peakgustdir", gustDirection, false) || !number("obs_tm", hour, true))
            return damaged();

        int year = 0, month = 0, day = 0;
        const char* date = text("obs_dt");
        if (!date || isBlank(date)) {
            fault = "has no date";
            return damaged();
        }
        double hourNumber = 0;
        if (hour < 0 || hour > 23 || !ReadWholeNumber(text("obs_tm"), hourNumber) || hourNumber != hour) {
            fault = "holds an hour that is not a whole number from 0 to 23";
            return damaged();
        }
        if (!ReadArchiveDate(date, year, month, day) ||
            !OleDateTime(year, month, day, hour, 0, 0).IsValid()) {
            fault = std::string("holds the date \"") + ShownLine(date) + "\", which is not in the calendar";
            return damaged();
        }
        record.time = OleDateTime(year, month, day, hour, 0, 0);
        if (gustWinds == 1 && gustSpeed != WxMissing && gustDirection != WxMissing &&
            gustSpeed > record.windSpeed) {
            record.windSpeed = gustSpeed;
            record.windDirection = gustDirection;
        }
        // A weather value the station did not send leaves its hour out of the stream; the hours
        // so skipped are said when the stream is written.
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
    const std::string label = SourceLabel(WxSourceSynoptic);
    if (!answer.empty() && !AnswerIsWhole(answer, true, label))
        return AnswerDamaged;
    std::vector<std::string> lines;
    {
        std::istringstream in(answer);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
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

    std::vector<WxObservation> list;
    double previousAccumulation = 10000000.0;
    for (size_t i = headerLine + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (std::all_of(line.begin(), line.end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) ||
            line[0] == '#')
            continue;
        std::string fault;
        auto damaged = [&]() {
            answerProblem = platform::Format("Line %d of the %s's answer %s, so nothing was written:\n\n",
                                             static_cast<int>(i + 1), label.c_str(), fault.c_str()) +
                            ShownLine(line);
            return AnswerDamaged;
        };
        std::istringstream rowStream(line);
        const std::vector<std::string> cells = SplitCsvLine(rowStream);
        if (cells.size() != header.size()) {
            fault = platform::Format("has %d cells where the header has %d", static_cast<int>(cells.size()),
                                     static_cast<int>(header.size()));
            return damaged();
        }
        // The units line under the header has no time.
        if (i == headerLine + 1 && cells[timeColumn].empty())
            continue;
        const OleDateTime parsed = ParseIsoTime(cells[timeColumn]);
        if (!parsed.IsValid()) {
            fault = "holds the time \"" + ShownLine(cells[timeColumn]) + "\", which is not in the calendar";
            return damaged();
        }
        // A cell the station left empty is a value not measured; any other must be a number whole.
        auto number = [&](int column, double& value) {
            const std::string& cell = cells[static_cast<size_t>(column)];
            if (cell.empty())
                return true;
            if (!ReadFieldNumber(cell, value)) {
                fault = "holds " + ShownLine(header[static_cast<size_t>(column)]) + " \"" + ShownLine(cell) +
                        "\", which is not a number of weather";
                return false;
            }
            return true;
        };
        double temperature = WxMissingValue, humidity = WxMissingValue, speed = WxMissingValue;
        double direction = 0, solar = 0, accumulation = 0, gust = WxMissingValue,
               peakDirection = WxMissingValue;
        if (!number(temperatureColumn, temperature) || !number(humidityColumn, humidity) ||
            !number(speedColumn, speed) || !number(directionColumn, direction) ||
            !number(solarColumn, solar) || !number(precipColumn, accumulation) ||
            (gusts && !number(gustColumn, gust)) || (gusts && !number(peakDirectionColumn, peakDirection)))
            return damaged();
        // An hour without temperature, humidity or wind speed is left out; the hours so skipped
        // are said when the stream is written.
        if (cells[temperatureColumn].empty() || cells[humidityColumn].empty() || cells[speedColumn].empty())
            continue;
        WxObservation record;
        record.time =
            OleDateTime(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay(), parsed.GetHour(), 0, 0);
        record.temperature = static_cast<int32_t>(std::round(temperature));
        record.humidity = static_cast<int32_t>(std::round(humidity));
        record.windSpeed = static_cast<int32_t>(std::round(speed));
        record.windDirection = static_cast<int32_t>(std::round(direction));
        record.solarRadiation = static_cast<int32_t>(std::round(solar));
        const double hourly = accumulation - previousAccumulation;
        record.hourlyPrecip = hourly >= 0 ? hourly : 0.0;
        previousAccumulation = accumulation;
        record.latitude = latitude;
        record.longitude = longitude;
        if (gusts) {
            // An empty gust cell means no gust was measured: the sustained speed stands.
            if (!cells[gustColumn].empty() && gust > record.windSpeed)
                record.windSpeed = static_cast<int32_t>(std::round(gust));
            record.windDirection =
                cells[peakDirectionColumn].empty() ? 0 : static_cast<int32_t>(std::round(peakDirection));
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
    const std::string label = SourceLabel(WxSourceForecastDwml);
    auto damaged = [&](int line, const std::string& fault) {
        answerProblem = platform::Format("Line %d of the %s's answer %s, so nothing was written:\n\n", line,
                                         label.c_str(), fault.c_str()) +
                        ShownLine(AnswerLine(answer, static_cast<size_t>(line)));
        return std::vector<WxObservation>();
    };
    if (answer.empty() || !AnswerIsWhole(answer, false, label))
        return list;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS) {
        // A page that is no XML at all is no forecast; a forecast that breaks off is a cut one.
        if (answer.find("<dwml") == std::string::npos)
            return list;
        return damaged(doc.ErrorLineNum(), "breaks off: it is not a whole document");
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (root && root->NextSiblingElement())
        return damaged(root->NextSiblingElement()->GetLineNum(), "goes on after its document");
    const tinyxml2::XMLElement* data = root ? root->FirstChildElement("data") : nullptr;
    if (!data)
        return list;
    const tinyxml2::XMLElement* layout = data->FirstChildElement("time-layout");
    const tinyxml2::XMLElement* parameters = layout ? layout->NextSiblingElement("parameters") : nullptr;
    if (!parameters)
        return list;
    std::vector<const tinyxml2::XMLElement*> starts, ends;
    for (auto* e = layout->FirstChildElement("start-valid-time"); e;
         e = e->NextSiblingElement("start-valid-time"))
        starts.push_back(e);
    for (auto* e = layout->FirstChildElement("end-valid-time"); e;
         e = e->NextSiblingElement("end-valid-time"))
        ends.push_back(e);
    const size_t count = starts.size();
    if (count == 0)
        return list;
    if (!ends.empty() && ends.size() != count)
        return damaged(layout->GetLineNum(),
                       platform::Format("lays out %d start times but %d end times", static_cast<int>(count),
                                        static_cast<int>(ends.size())));

    const auto temperatures = ReadDwmlElements(parameters, "temperature", "hourly");
    const auto probabilities = ReadDwmlElements(parameters, "probability-of-precipitation", "floating");
    const auto speeds = ReadDwmlElements(parameters, "wind-speed", "sustained");
    const auto gusts = ReadDwmlElements(parameters, "wind-speed", "gust");
    const auto directions = ReadDwmlElements(parameters, "direction", "wind");
    const auto clouds = ReadDwmlElements(parameters, "cloud-amount", "total");
    const auto humidities = ReadDwmlElements(parameters, "humidity", "relative");
    const auto amounts = ReadDwmlElements(parameters, "hourly-qpf", "floating");
    for (const auto* values :
         {&temperatures, &probabilities, &speeds, &gusts, &directions, &clouds, &humidities, &amounts})
        if (values->size() != count) {
            const tinyxml2::XMLElement* first =
                values->empty() ? parameters : values->front()->Parent()->ToElement();
            return damaged(first ? first->GetLineNum() : parameters->GetLineNum(),
                           platform::Format("holds %d values where the time layout has %d hours",
                                            static_cast<int>(values->size()), static_cast<int>(count)));
        }

    if (primary) {
        const tinyxml2::XMLElement* location = data->FirstChildElement("location");
        const tinyxml2::XMLElement* height = location ? location->FirstChildElement("height") : nullptr;
        int32_t value = 0;
        if (height && height->GetText() && ReadFieldInt(height->GetText(), value))
            elevation = value;
    }
    // A value without text counts as 0; any other must be a number whole.
    std::string fault;
    int faultLine = 0;
    auto number = [&](const tinyxml2::XMLElement* element, double& value) {
        const char* text = element->GetText();
        if (!text) {
            value = 0;
            return true;
        }
        if (ReadFieldNumber(text, value))
            return true;
        faultLine = element->GetLineNum();
        fault = "holds the value \"" + ShownLine(text) + "\", which is not a number of weather";
        return false;
    };
    for (size_t i = 0; i < count; ++i) {
        WxObservation record;
        const char* startText = starts[i]->GetText();
        record.time = ParseIsoTime(startText ? startText : "");
        if (!record.time.IsValid())
            return damaged(starts[i]->GetLineNum(), "holds an hour whose time is not in the calendar");
        double temperature = 0, humidity = 0, cloud = 0, direction = 0, speed = 0, amount = 0, gust = 0,
               probability = 0;
        if (!number(temperatures[i], temperature) || !number(humidities[i], humidity) ||
            !number(clouds[i], cloud) || !number(directions[i], direction) || !number(speeds[i], speed) ||
            !number(amounts[i], amount) || !number(gusts[i], gust) || !number(probabilities[i], probability))
            return damaged(faultLine, fault);
        // Whole-number fields take the integer part, as the forecast's values are read.
        record.temperature = static_cast<int32_t>(std::trunc(temperature));
        record.humidity = static_cast<int32_t>(std::trunc(humidity));
        record.cloudCover = static_cast<int32_t>(std::trunc(cloud));
        record.windDirection = static_cast<int32_t>(std::trunc(direction));
        record.windSpeed = static_cast<int32_t>(std::trunc(speed));
        record.hourlyPrecip = static_cast<double>(static_cast<float>(amount));
        if (gustWinds == 1 && static_cast<int32_t>(std::trunc(gust)) > record.windSpeed)
            record.windSpeed = static_cast<int32_t>(std::trunc(gust));
        record.latitude = latitude;
        record.longitude = longitude;
        if (primary && endTime.IsValid() &&
            (record.time.GetYear() > endTime.GetYear() ||
             (record.time.GetYear() == endTime.GetYear() &&
              record.time.GetDayOfYear() > endTime.GetDayOfYear())))
            continue;
        list.push_back(record);
    }
    if (primary)
        forecastFirstHour = ParseIsoTime(starts[0]->GetText());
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
    std::string failure;
    return SaveText(outputPath, FormatWxs(list, elevation, gustWinds != 0, startTime), failure) ? 1 : -3;
}

int WxRequest::WriteCheckedWxs(const std::vector<WxObservation>& list) {
    return WriteCheckedText(FormatWxs(list, elevation, gustWinds != 0, startTime));
}

int WxRequest::WriteCheckedText(const std::string& text) {
    missingHours.clear();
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
    if (!SaveText(outputPath, text, saveProblem))
        return SaveFailed;
    // The hours a station did not report are skipped, and said.
    std::string skipped;
    for (size_t i = 1; i < times.size(); ++i)
        if (WholeHoursFrom(times[i - 1], times[i]) > 1) {
            const OleDateTime from = times[i - 1] + OleDateTimeSpan(1.0 / 24.0);
            const OleDateTime to = times[i] - OleDateTimeSpan(1.0 / 24.0);
            skipped += (skipped.empty() ? "" : ", ") + TimeText(from) +
                       (WholeHoursFrom(from, to) > 0 ? " to " + TimeText(to) : std::string());
        }
    if (!skipped.empty())
        missingHours = "The " + (source ? SourceLabel(source->sourceid) : std::string("service")) +
                       "'s answer holds no weather for these hours, and the stream goes on without "
                       "them: " +
                       skipped + ".";
    return 1;
}

bool WxRequest::CheckStreamLines(const std::string& text) {
    // Before the records: the header's keyword lines, the column header and blank lines; from
    // the first record on, only records (and blank lines). Any other line is one the main
    // program would skip: a cut or damaged answer.
    // The point-forecast service's stream is its answer as it came; a converter's is the tool's own.
    const std::string what = source && source->sourceid == WxSourcePointForecast
                                 ? "the " + SourceLabel(WxSourcePointForecast) + "'s answer"
                                 : std::string("the stream");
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
            streamProblem = platform::Format("Line %d of %s is longer than Quenlor6 reads a line, so "
                                             "nothing was written:\n\n",
                                             static_cast<int>(number), what.c_str()) +
                            ShownLine(line);
            return false;
        }
        if (TokenCount(line) == 0)
            continue;
        WxRecord record;
        if (record.FromLine(line) == 10 && TokenCount(line) == 10) {
            if (!record.time.IsValid()) {
                streamProblem = platform::Format("Line %d of %s holds a date or time that is not in "
                                                 "the calendar, so nothing was written:\n\n",
                                                 static_cast<int>(number), what.c_str()) +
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
        streamProblem = platform::Format("Line %d of %s is not a weather record; Quenlor6 would "
                                         "skip it, so nothing was written:\n\n",
                                         static_cast<int>(number), what.c_str()) +
                        ShownLine(line);
        return false;
    }
    return true;
}

bool WxRequest::CheckStreamPeriod(const std::vector<OleDateTime>& times) {
    if (!source || times.empty() || !startTime.IsValid() || !endTime.IsValid())
        return true;
    const int sourceid = source->sourceid;
    const OleDateTime present = PresentHour();
    // The forecast of the national weather service begins at the present hour and ends where its
    // days do: it has to begin by then, and its hours are what it has.
    const bool forecast = sourceid == WxSourceForecastDwml;
    const OleDateTime first = forecast ? std::max(startTime, present) : startTime;
    if (WholeHoursFrom(first, times.front()) > StreamGapHours) {
        streamProblem = "The " + SourceLabel(sourceid) + "'s answer begins at " + TimeText(times.front()) +
                        ", but the period asked for begins at " + TimeText(first) + ": the hours from " +
                        TimeText(first) + " to " + TimeText(times.front() - OleDateTimeSpan(1.0 / 24.0)) +
                        " are missing, so nothing was written.";
        return false;
    }
    if (forecast)
        return true;
    const OleDateTime last(endTime.GetYear(), endTime.GetMonth(), endTime.GetDay(), 23, 0, 0);
    // Observations reach the present at most, and a station's latest hours may not be reported
    // yet: they may end that many hours before the request, never earlier.
    const bool observations = sourceid == WxSourceObservationArchive || sourceid == WxSourceSynoptic;
    const OleDateTime reach = observations && present < last ? present : last;
    const long allowed = observations ? UnreportedHours : StreamGapHours;
    if (WholeHoursFrom(times.back(), reach) > allowed) {
        streamProblem = "The " + SourceLabel(sourceid) + "'s answer ends at " + TimeText(times.back()) +
                        ", but the period asked for runs to " + TimeText(last) + ": the hours from " +
                        TimeText(times.back() + OleDateTimeSpan(1.0 / 24.0)) + " to " + TimeText(reach) +
                        " are missing, so nothing was written.";
        if (observations && reach < last)
            streamProblem += platform::Format(" A station's last %ld hours before the request may still be "
                                              "unreported; earlier hours may not.",
                                              allowed);
        return false;
    }
    return true;
}

bool WxRequest::AnswerIsWhole(const std::string& answer, bool lineText, const std::string& label) {
    size_t number = 1, begin = 0;
    for (size_t i = 0; i < answer.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(answer[i]);
        if (c == '\n') {
            ++number;
            begin = i + 1;
            continue;
        }
        const bool lineEnd = c == '\r' && i + 1 < answer.size() && answer[i + 1] == '\n';
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7f) {
            answerProblem = platform::Format("Line %d of the %s's answer holds a NUL or other control byte, "
                                             "so nothing was written:\n\n",
                                             static_cast<int>(number), label.c_str()) +
                            ShownLine(AnswerLine(answer, number));
            return false;
        }
    }
    if (lineText && !answer.empty() && answer.back() != '\n') {
        answerProblem = platform::Format("Line %d of the %s's answer has no line end: the answer was cut "
                                         "short, so nothing was written:\n\n",
                                         static_cast<int>(number), label.c_str()) +
                        ShownLine(answer.substr(begin));
        return false;
    }
    return true;
}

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

OleDateTime WxRequest::PresentHour() const {
    const OleDateTime now = presentTime ? *presentTime : OleDateTime::GetCurrentTime();
    return OleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), 0, 0);
}
