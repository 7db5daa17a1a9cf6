/*
 * Keeps the six default moistures in one fixed table and turns the dialog's typed texts into
 * integers. The constructor copies the table's defaults into values, TakeTexts replaces all six or
 * none, and Columns hands them on in the moisture file's order.
 */
#include "Quenlor6/runsetup/FuelMoisturesRules.h"

#include "Quenlor6/runsetup/PageWindow.h"
#include "platform/core/Ui.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const std::array<FuelMoistureField, 6>& GetFuelMoistureFields() {
    static const std::array<FuelMoistureField, 6> fields = {{
        {1335, 1336, "1 Hour FM:", 6, 2, 65},
        {1337, 1338, "10 Hour FM:", 7, 2, 65},
        {1050, 1340, "100 Hour FM:", 8, 2, 65},
        {1051, 1345, "1000 Hour FM:", 16, 2, 65},
        {1341, 1342, "Herbaceous FM:", 60, 30, 250},
        {1343, 1344, "Live Woody  FM:", 90, 50, 250},
    }};
    return fields;
}

bool ParseTypedInteger(const std::string& text, int& value) {
    const char* begin = text.c_str();
    char* stop = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &stop, 10);
    // No digits read leaves stop at begin, as with an empty text. The int bounds count where long
    // is wider than int: 3000000000 is refused, not cut.
    if (stop == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    while (*stop == ' ' || *stop == '\t')
        ++stop;
    if (*stop != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

FuelMoisturesRules::FuelMoisturesRules() {
    const auto& fields = GetFuelMoistureFields();
    for (size_t i = 0; i < fields.size(); ++i)
        values[i] = fields[i].defaultValue;
}

bool FuelMoisturesRules::TakeTexts(const std::array<std::string, 6>& texts) {
    // Parsing goes into a copy, so a bad fourth text leaves values untouched although three were
    // already read.
    std::array<int, 6> taken = values;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!ParseTypedInteger(texts[i], taken[i])) {
            platform::GetUi().Message(EnterIntegerText);
            return false;
        }
    }
    values = taken;
    return true;
}

FuelMoistureColumns FuelMoisturesRules::Columns() const {
    // Index 3, the 1000-hour value, moves to the end: the defaults 6, 7, 8, 16, 60, 90 come out as
    // 6, 7, 8, 60, 90, 16.
    return {values[0], values[1], values[2], values[4], values[5], values[3]};
}
