#pragma once
// The rules of the weather-stream bulk edit without its window: the conditions, the statement
// text, the check of the assignment and the two ways of applying it. Messages and the question go
// through the Ui seam.

#include "Quenlor6/weather/WxStream.h"

#include <functional>
#include <string>
#include <vector>

// One condition: a weather variable compared with a value (all conditions must hold).
struct BulkEditCondition {
    int variable = 0;   // index into WeatherVariableNames
    int comparison = 0; // index into ComparisonOperatorNames
    std::string value;  // trimmed, never empty once added

    std::string GetText() const;
    bool Test(const WxRecord& record) const;
};

// A record's field by variable index as a double; 0 for an unknown index.
double GetWeatherVariable(const WxRecord& record, int variable);

struct BulkEditRules {
    WxStream* stream = nullptr;
    std::vector<int> selection; // indices of the selected records, ascending
    std::function<void()> refillEditor;

    // The assignment as the controls show it; -1 for no selection.
    int target = -1;
    bool expressionMode = false;
    std::string constantText;
    int operatorIndex = -1;
    std::string expressionText;
    std::vector<BulkEditCondition> conditions;

    std::string BuildStatement() const;
    // False (nothing added) without a variable, a comparison or a value.
    bool AddCondition(int variable, int comparison, const std::string& valueText);
    void DeleteCondition(int index);
    // "%d records pass condition clause %s" for the condition's test over the whole stream.
    std::string TestCondition(int index) const;
    // The first failed check's message, empty when the assignment can be applied.
    std::string ValidateAssignment() const;
    // Apply To Selection (toSelection) or Apply To All; the number of records changed.
    int Apply(bool toSelection);
    // The target's new value from its old one.
    double NewValue(double old) const;
};
