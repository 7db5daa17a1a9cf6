/*
 * Builds, checks and applies a bulk change to one weather variable across the records of a stream.
 * The condition list and the assignment feed both the displayed statement and the change itself,
 * while a single clause can be tried on its own to count its matches. Apply checks the assignment,
 * gathers the scope, counts the matches and asks before it writes, so a refusal at any stage
 * leaves the records as they were. Variable numbers 0 to 5 pick the same field for reading and
 * writing.
 */
#include "Quenlor6/weather/BulkEditRules.h"

#include "Quenlor6/common/WeatherEditorTables.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace {

// Text of nothing but white space gives an empty string, which AddCondition and ValidateAssignment
// treat as no value. The casts are needed because isspace is undefined for negative char values.
std::string TrimSpace(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// An integer field takes the value cut toward zero, kept within the int range (the plain cast of
// a larger value is undefined).
int32_t CutToInt(double value) {
    // NaN fails both range comparisons below and would reach the cast, so it is turned into 0
    // first.
    if (std::isnan(value))
        return 0;
    const double cut = std::trunc(value);
    if (cut >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (cut <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(cut);
}

// The record's variables by number; the precipitation (2) is the one kept as a fraction.
constexpr int PrecipitationVariable = 2;
// The null entry keeps the later variables at their own numbers. It is never followed, because
// both accessors deal with precipitation before they use this table.
constexpr int32_t WxRecord::*WholeVariables[6] = {
    &WxRecord::temperature, &WxRecord::relativeHumidity, nullptr,
    &WxRecord::windSpeed,   &WxRecord::windDirection,    &WxRecord::cloudCover};

// A number outside 0 to 5 leaves the record untouched. Fractions survive only in the
// precipitation: 22.5 stored as a humidity becomes 22.
void SetWeatherVariable(WxRecord& record, int variable, double value) {
    if (variable == PrecipitationVariable)
        record.precipitation = value;
    else if (variable >= 0 && variable < 6)
        record.*WholeVariables[variable] = CutToInt(value);
}

// An empty list holds for every record, so an assignment without conditions reaches its whole
// scope.
bool AllHold(const std::vector<BulkEditCondition>& conditions, const WxRecord& record) {
    for (const BulkEditCondition& c : conditions)
        if (!c.Test(record))
            return false;
    return true;
}

} // namespace

double GetWeatherVariable(const WxRecord& record, int variable) {
    if (variable == PrecipitationVariable)
        return record.precipitation;
    return variable >= 0 && variable < 6 ? record.*WholeVariables[variable] : 0;
}

// The line end is added together with the value, so each finished clause closes its own line and
// the next "\tAND " of BuildStatement starts a new one.
std::string BulkEditCondition::GetText() const {
    std::string text = variable >= 0 && variable < 6 ? WeatherVariableNames[variable] : "";
    text += " ";
    text += comparison >= 0 && comparison < 5 ? ComparisonOperatorNames[comparison] : "";
    if (!value.empty())
        text += " " + value + "\r\n";
    return text;
}

bool BulkEditCondition::Test(const WxRecord& record) const {
    const double v = platform::CAtof(value);
    const double x = GetWeatherVariable(record, variable);
    switch (comparison) {
    case 0:
        return x < v;
    case 1:
        return x <= v;
    // This is exact equality of doubles. The whole-number fields convert without loss, but a
    // precipitation matches only if it is the very double that the text yields.
    case 2:
        return x == v;
    case 3:
        return x >= v;
    case 4:
        return x > v;
    default:
        return false;
    }
}

// Without a valid target there is no statement at all. In expression mode without an operator the
// text stops after the variable's name, though the conditions are still appended.
std::string BulkEditRules::BuildStatement() const {
    if (target < 0 || target >= 6)
        return {};
    const std::string name = WeatherVariableNames[target];
    std::string text = "Set " + name + " ";
    if (!expressionMode)
        text += "= " + constantText;
    else if (operatorIndex >= 0 && operatorIndex < 4)
        text += "= " + name + " " + ArithmeticOperatorNames[operatorIndex] + " " + expressionText + "\r\n";
    if (!conditions.empty()) {
        text += " IF ";
        for (size_t i = 0; i < conditions.size(); ++i)
            text += (i == 0 ? "" : "\tAND ") + conditions[i].GetText();
    }
    return text;
}

bool BulkEditRules::AddCondition(int variable, int comparison, const std::string& valueText) {
    const std::string value = TrimSpace(valueText);
    if (variable < 0 || variable >= 6 || comparison < 0 || comparison >= 5 || value.empty())
        return false;
    conditions.push_back({variable, comparison, value});
    return true;
}

void BulkEditRules::DeleteCondition(int index) {
    if (index >= 0 && index < static_cast<int>(conditions.size()))
        conditions.erase(conditions.begin() + index);
}

// Counts this clause alone over the whole stream, whatever the other conditions and the selection
// are, so the number can be higher than what Apply would change.
std::string BulkEditRules::TestCondition(int index) const {
    if (index < 0 || index >= static_cast<int>(conditions.size()) || !stream)
        return {};
    const BulkEditCondition& condition = conditions[static_cast<size_t>(index)];
    int count = 0;
    for (const WxRecord& r : stream->records)
        count += condition.Test(r) ? 1 : 0;
    const std::string message =
        platform::Format("%d records pass condition clause %s", count, condition.GetText().c_str());
    platform::GetUi().Message(message);
    return message;
}

// Only the first problem is reported, and a missing expression value comes before a missing
// operator. Apply relies on this check to have a usable target and operator.
std::string BulkEditRules::ValidateAssignment() const {
    if (target < 0 || target >= 6)
        return "A Target Variable must be selected";
    if (expressionMode) {
        if (TrimSpace(expressionText).empty())
            return "An Expression Value must be entered";
        if (operatorIndex < 0 || operatorIndex >= 4)
            return "An Expression Operator must be selected";
    } else if (TrimSpace(constantText).empty()) {
        return "A Constant Value must be entered";
    }
    return {};
}

// The result is not rounded here; SetWeatherVariable cuts it for whole-number fields. An old value
// of 75 divided by 2 gives 37.5 and is stored as 37. Division by zero keeps the old value.
double BulkEditRules::NewValue(double old) const {
    if (!expressionMode)
        return platform::CAtof(constantText);
    const double v = platform::CAtof(expressionText);
    switch (operatorIndex) {
    case 0:
        return old + v;
    case 1:
        return old - v;
    case 2:
        return v == 0 ? old : old / v;
    case 3:
        return old * v;
    default:
        return old;
    }
}

// Returns 0 with nothing changed when the check fails, there is no stream, the selection is empty,
// no record matches or the answer is not Yes.
int BulkEditRules::Apply(bool toSelection) {
    platform::Ui& ui = platform::GetUi();
    if (const std::string problem = ValidateAssignment(); !problem.empty()) {
        ui.Message(problem);
        return 0;
    }
    if (!stream)
        return 0;
    std::vector<size_t> scope;
    if (toSelection) {
        if (selection.empty())
            return 0;
        // Indices outside the stream are dropped here, so the loops below can index the records
        // directly.
        for (int i : selection)
            if (i >= 0 && static_cast<size_t>(i) < stream->records.size())
                scope.push_back(static_cast<size_t>(i));
    } else {
        for (size_t i = 0; i < stream->records.size(); ++i)
            scope.push_back(i);
    }
    int count = 0;
    for (size_t i : scope)
        count += AllHold(conditions, stream->records[i]) ? 1 : 0;
    if (count == 0) {
        ui.Message("No records satisfy the conditions.");
        return 0;
    }
    if (ui.Message(platform::Format("%d records will be modified. Apply changes?", count), "Quenlor6",
                   platform::MsgButtons::YesNo, platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return 0;
    int updated = 0;
    for (size_t i : scope) {
        WxRecord& record = stream->records[i];
        // The test must come before this record's own change, since the target may also appear in
        // a condition: with "less than 10" and an addition of 5, a record at 8 qualifies although
        // it ends at 13.
        if (!AllHold(conditions, record))
            continue;
        SetWeatherVariable(record, target, NewValue(GetWeatherVariable(record, target)));
        ++updated;
    }
    // The callback is optional. It runs once, after the last record is written and before the
    // closing message.
    if (refillEditor)
        refillEditor();
    ui.Message(platform::Format("%d records were updated", updated));
    return updated;
}
