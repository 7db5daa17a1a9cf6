/*
 * Start sets the defaults before the dialog opens. TakeValues then parses the typed count, checks
 * its range and only after that stores the count and the start, so a refused entry leaves both
 * fields as they were.
 */
#include "Quenlor6/weather/RecordDateRules.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <cctype>
#include <cstdlib>

using platform::OleDateTime;

void RecordDateRules::Start(const OleDateTime& now) {
    if (appendDay)
        recordCount = RecordCountMax;
    initialTime = OleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), 0, 0);
}

namespace {

bool ParseCount(const std::string& text, int& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    size_t end = text.size();
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string digits = text.substr(i, end - i);
    // The limit of nine characters, a minus sign included, keeps the value inside a 32-bit int,
    // since atoi is undefined when the result does not fit. Leading zeros count too, so
    // "0000000005" is refused here, while "-5" passes and fails the range check in TakeValues.
    if (digits.empty() || digits.size() > 9)
        return false;
    for (size_t k = 0; k < digits.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(digits[k])) && !(k == 0 && digits[k] == '-'))
            return false;
    if (digits == "-")
        return false;
    value = std::atoi(digits.c_str());
    return true;
}

} // namespace

bool RecordDateRules::TakeValues(const std::string& countText, int year, int month, int day, int hour,
                                 int minute) {
    int count = 0;
    if (!ParseCount(countText, count)) {
        platform::GetUi().Message("Please enter an integer.");
        return false;
    }
    if (count < RecordCountMin || count > RecordCountMax) {
        platform::GetUi().Message(
            platform::Format("Please enter an integer between %d and %d.", RecordCountMin, RecordCountMax));
        return false;
    }
    recordCount = count;
    startTime = OleDateTime(year, month, day, hour, minute, 0);
    return true;
}
