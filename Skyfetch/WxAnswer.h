#pragma once
// What the readers of the weather services' answers share: reading a value whole, and the texts
// that name an answer's lines and hours.

#include "Skyfetch/WxRequest.h"
#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wxanswer {

// A stream may skip at most this many hours between records.
inline constexpr long StreamGapHours = 3;

// A number as the whole text gives it (blanks around it allowed, one sign at most): a cut,
// run-together or doubly signed value is no number.
bool ReadWholeNumber(std::string_view text, double& value);
// The same within the bounds of weather (no value comes near a million).
bool ReadFieldNumber(std::string_view text, double& value);
// A whole-number field takes the number's integer part.
bool ReadFieldInt(std::string_view text, int32_t& value);

long WholeHoursFrom(const platform::OleDateTime& from, const platform::OleDateTime& to);
platform::OleDateTime HourOf(const platform::OleDateTime& time);
platform::OleDateTime AddHours(const platform::OleDateTime& time, double hours);
std::string TimeText(const platform::OleDateTime& time);
// "the hour ..." or "the hours from ... to ...".
std::string HoursText(const platform::OleDateTime& from, const platform::OleDateTime& to);
// The same with "is missing" or "are missing".
std::string MissingText(const platform::OleDateTime& from, const platform::OleDateTime& to);

// A line of an answer as it may be shown: bounded, printable ASCII only.
std::string ShownLine(const std::string& line);
// Line number (from 1) of the text, without its line end.
std::string AnswerLine(const std::string& text, size_t number);

// Replaces the file with the text's bytes as they stand; false with the file and the system's
// reason in failure, the old file kept.
bool SaveText(const std::string& path, const std::string& text, std::string& failure);

} // namespace wxanswer

// Holds the answers of a conversion for the refusals' lines while it runs.
struct WxRequest::ConvertingAnswers {
    ConvertingAnswers(WxRequest& owner, const std::string& answer, const std::string* forecast)
        : request(owner), outerAnswer(owner.answerText), outerForecast(owner.forecastText) {
        request.answerText = &answer;
        request.forecastText = forecast;
        // A new answer: its zone is looked up afresh.
        request.lookedUpZoneName.reset();
        request.lookedUpZone.reset();
    }
    ~ConvertingAnswers() {
        request.answerText = outerAnswer;
        request.forecastText = outerForecast;
    }
    ConvertingAnswers(const ConvertingAnswers&) = delete;
    ConvertingAnswers& operator=(const ConvertingAnswers&) = delete;

private:
    WxRequest& request;
    const std::string* outerAnswer;
    const std::string* outerForecast;
};
