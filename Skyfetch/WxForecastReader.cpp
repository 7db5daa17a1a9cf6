// The national weather service's point forecast (DWML): read whole, or refused naming the line.

#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <tinyxml2.h>

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using namespace wxanswer;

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
        // An element without a type attribute also ends the search, so the first sibling that
        // carries either the wanted type or none is the one read.
        if (!attribute || std::strcmp(attribute, type) == 0)
            break;
        match = match->NextSiblingElement(name);
    }
    if (!match)
        return values;
    // Elements without text are collected too, which keeps the n-th value at position n, the place
    // of the n-th hour in the time layout.
    for (const tinyxml2::XMLElement* value = match->FirstChildElement("value"); value;
         value = value->NextSiblingElement("value"))
        values.push_back(value);
    return values;
}

} // namespace

// Gives the same values as text, with "0" for an element that has none, so that positions still
// line up with the hours. An empty result means no matching element, or one without values.
std::vector<std::string> ReadDwmlValues(const tinyxml2::XMLElement* element, const char* name,
                                        const char* type) {
    std::vector<std::string> values;
    for (const tinyxml2::XMLElement* value : ReadDwmlElements(element, name, type)) {
        const char* text = value->GetText();
        values.push_back(text ? text : "0");
    }
    return values;
}

// Builds one record per start time by reading eight value series in step with the time layout. An
// empty list comes back both when the answer holds no forecast and when it is damaged; only the
// damaged case is reported, through the lambda below. A primary forecast is also cut at endTime
// and sets elevation, forecastFirstHour and the clock members, while an appended one leaves all of
// these alone.
std::vector<WxObservation> WxRequest::ConvertForecastDwml(const std::string& answer, bool primary) {
    std::vector<WxObservation> list;
    const std::string label = SourceLabel(WxSourceForecastDwml);
    // The forecast appended to observations is converted within their conversion.
    std::optional<ConvertingAnswers> converting;
    // The optional lets the object be made for a primary answer alone and still live until the
    // method returns; declared inside the if, it would be destroyed at once.
    if (primary)
        converting.emplace(*this, answer, nullptr);
    // Returns an empty list so that a caller can report and leave in one statement. Hours already
    // converted are dropped with it: one bad hour refuses the whole forecast.
    auto damaged = [&](int line, const std::string& fault) {
        Damaged(platform::Format("Line %d of the %s's answer %s", line, label.c_str(), fault.c_str()),
                ShownLine(AnswerLine(answer, static_cast<size_t>(line))));
        return std::vector<WxObservation>();
    };
    if (answer.empty() || !AnswerIsWhole(answer, false, label))
        return list;
    // The document owns every element the pointers below refer to, so it has to outlive them all.
    tinyxml2::XMLDocument doc;
    if (doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS) {
        // A page that is no XML at all is no forecast; a forecast that breaks off is a cut one.
        if (answer.find("<dwml") == std::string::npos)
            return list;
        return damaged(doc.ErrorLineNum(), "breaks off: it is not a whole document");
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    // tinyxml2 accepts several top-level elements, so a second document run on after the first
    // would parse without an error and must be looked for here.
    if (root && root->NextSiblingElement())
        return damaged(root->NextSiblingElement()->GetLineNum(), "goes on after its document");
    const tinyxml2::XMLElement* data = root ? root->FirstChildElement("data") : nullptr;
    if (!data)
        return list;
    // Only the first time layout is used, and the parameters must follow it among its siblings. If
    // either is absent the list is empty and no damage is reported.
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
    // End times may be missing altogether. When present, only their number is checked; their
    // values are not used.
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
    // The hour loop indexes all eight series with the same i and no bounds check, so each must be
    // exactly count long. With 168 start times, a series of 167 values, or one that is missing and
    // so has 0, refuses the answer.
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
    // Filled in by the lambda below when a value cannot be read, for the damage report in the hour
    // loop.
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
        // The chain stops at the first value that fails, so the reported line and text belong to
        // that one.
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
        // Narrowed to single precision before it is stored: 0.1 becomes about 0.1000000015, so
        // comparing it for equality with the double 0.1 fails.
        record.hourlyPrecip = static_cast<double>(static_cast<float>(amount));
        // Both sides are compared as whole numbers: a gust of 12.9 does not replace a sustained
        // 12.1, since both give 12, but a gust of 13.0 does.
        if (gustWinds == 1 && static_cast<int32_t>(std::trunc(gust)) > record.windSpeed)
            record.windSpeed = static_cast<int32_t>(std::trunc(gust));
        record.latitude = latitude;
        record.longitude = longitude;
        record.answerLine = starts[i]->GetLineNum();
        record.fromForecast = !primary;
        record.utcOffsetMinutes = wxzone::IsoTimeOffsetMinutes(startText ? startText : "");
        // The end is judged by calendar day, not by the hour: with endTime on 10 June at 06:00,
        // 23:00 that day stays and 00:00 on 11 June goes. Comparing the year first makes 1 January
        // later than 31 December. The test comes after the reading, so a damaged value in an hour
        // past the end still refuses the forecast.
        if (primary && endTime.IsValid() &&
            (record.time.GetYear() > endTime.GetYear() ||
             (record.time.GetYear() == endTime.GetYear() &&
              record.time.GetDayOfYear() > endTime.GetDayOfYear())))
            continue;
        list.push_back(record);
    }
    // Appended to observations, its repeated hour is merged as it is appended.
    if (primary) {
        KeepOneRecordPerClockHour(list);
        // Taken from the layout rather than the list, so it is set even when the cut at endTime
        // left no records.
        forecastFirstHour = ParseIsoTime(starts[0]->GetText());
        // The forecast's times carry the point's offset from UTC: its present is judged by it.
        const std::optional<int> offset = wxzone::IsoTimeOffsetMinutes(starts[0]->GetText());
        // An offset of 0 can mean UTC or that none was given; clockFrom tells the two apart.
        clockFrom = offset ? ClockFrom::AnswerTimes : ClockFrom::Unknown;
        clockOffsetMinutes = offset.value_or(0);
        // A present before its first hour may lie before a clock change: on the clock of most zones
        // of that hour's offset.
        const OleDateTime present = presentUtc ? *presentUtc : wxzone::UtcNow();
        // Local time less its offset, in days, is UTC: 06:00 at -300 minutes becomes 11:00.
        const OleDateTime firstUtc = *forecastFirstHour - OleDateTimeSpan(clockOffsetMinutes / 1440.0);
        // In every other case, including a first hour 366 days or more ahead, the first hour's own
        // offset stands.
        if (offset && forecastFirstHour->IsValid() && present < firstUtc &&
            (firstUtc - present).GetSpan() < 366)
            clockOffsetMinutes = wxzone::ClockChangeHours(present + OleDateTimeSpan(*offset / 1440.0),
                                                          *forecastFirstHour, true, std::nullopt, *offset)
                                     .OffsetAt(firstUtc, *offset, present);
    }
    return list;
}
