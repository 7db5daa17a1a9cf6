#pragma once
// The default fuel moistures dialog: six moistures, in percent, written for every fuel model of
// a new fuel moisture file.

#include "Quenlor6/runsetup/RunInputsPageRules.h"

#include <array>
#include <string>

struct FuelMoistureField {
    int editId;
    int spinId;
    const char* label;
    int defaultValue;
    int spinMinimum;
    int spinMaximum;
};

// In the dialog's order: 1-h, 10-h, 100-h, 1000-h, live herbaceous, live woody.
const std::array<FuelMoistureField, 6>& GetFuelMoistureFields();

class FuelMoisturesRules {
public:
    FuelMoisturesRules(); // the defaults, so every showing starts from them

    std::array<int, 6> values; // dialog order

    // OK: every text must be an integer (the spin ranges only limit the arrows). False after
    // one message, the dialog staying open.
    bool TakeTexts(const std::array<std::string, 6>& texts);
    // The moisture file's column order: 1-h, 10-h, 100-h, herbaceous, live woody, 1000-h.
    FuelMoistureColumns Columns() const;
};

// An integer as typed into an edit (spaces around allowed); false for anything else.
bool ParseTypedInteger(const std::string& text, int& value);
