// The station-observation archive's XML rows: every row read whole, or the answer refused naming it.

#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <tinyxml2.h>
#include <type_traits>

using platform::OleDateTime;
using namespace wxanswer;

namespace {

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

} // namespace

int WxRequest::ConvertObservationXml(const std::string& answer, const std::string& forecastAnswer) {
    const std::string label = SourceLabel(WxSourceObservationArchive);
    const ConvertingAnswers converting(*this, answer, &forecastAnswer);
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
        Damaged(platform::Format("Line %d of the %s's answer breaks off: it is not a whole document", line,
                                 label.c_str()),
                ShownLine(AnswerLine(answer, static_cast<size_t>(line))));
        return AnswerDamaged;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return 0;
    if (const tinyxml2::XMLElement* more = root->NextSiblingElement()) {
        Damaged(platform::Format("Line %d of the %s's answer goes on after its document", more->GetLineNum(),
                                 label.c_str()),
                ShownLine(AnswerLine(answer, static_cast<size_t>(more->GetLineNum()))));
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
            Damaged(platform::Format("Row %d of the %s's answer (line %d) %s", rowNumber, label.c_str(),
                                     row->GetLineNum(), fault.c_str()),
                    ShownLine(AnswerLine(answer, static_cast<size_t>(row->GetLineNum()))));
            return AnswerDamaged;
        };
        // A row is one record: an element it holds twice is a second record run into it.
        std::set<std::string> names;
        for (const tinyxml2::XMLElement* element = row->FirstChildElement(); element;
             element = element->NextSiblingElement())
            if (!names.insert(element->Name()).second) {
                fault = std::string("holds ") + ShownLine(element->Name()) + " twice (line " +
                        std::to_string(element->GetLineNum()) + "): two records in one row";
                return damaged();
            }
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
        record.answerLine = row->GetLineNum();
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
    // The archive's clock readings carry no zone: the station list's zone places them.
    PlaceArchiveReadings(list);
    // Without a starting observation every hour is written dry, and the user is told so; hours
    // before a starting observation lie before the period and are not written.
    if (ComputeHourlyPrecip(list) != 0)
        precipitationEstimated = true;
    // Where the answer leaves open how its readings lie in time, the rolling totals may tell.
    if (!RainAgreesWherePlaced(list))
        return StreamNotWhole;
    KeepOneRecordPerClockHour(list);
    if (relativeOffsets)
        for (WxObservation& record : list)
            record.utcOffsetMinutes.reset();
    FillMissingPrecipitation(list);
    ComputeCloudCover(list);
    AppendForecast(list, forecastAnswer);
    if (forecastGapHours > 0)
        return StreamForecastGap;
    FillMissingPrecipitation(list);
    return WriteCheckedWxs(list);
}
