#pragma once
// The program asks of the standard fuel models only whether a number is one and what it is called;
// their parameters are the fire science the engines share.

#include "engines/firescience/FuelModel.h"

// True when the number is 0 or more and no standard model has it (numbers above the table count
// as such); a negative number marks no data.
inline bool IsUndefinedFuelModel(int number) {
    return number >= 0 && !firescience::StandardFuelModel(number);
}
