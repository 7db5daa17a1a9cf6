#pragma once
// The standard fire-behaviour fuel models, one slot per model number. The program itself only asks
// whether a number is a standard model and what it is called; the engines carry their own parameters.

#include <array>
#include <cstdint>

struct FuelModel {
    int32_t number = -1; // equals the slot index; -1 for a slot without a standard model
    char code[12] = {};
    double load1Hour = 0, load10Hour = 0, load100Hour = 0; // tons/acre
    double loadLiveHerb = 0, loadLiveWoody = 0;            // tons/acre
    int32_t dynamic = 0;
    int32_t sav1Hour = 0, savLiveHerb = 0, savLiveWoody = 0; // 1/ft
    double depth = 0;                                        // ft
    double extinctionMoisture = 0;                           // fraction
    double heatDead = 0, heatLive = 0;                       // BTU/lb
    char name[256] = {};
};

inline constexpr int FuelModelSlotCount = 257;
using FuelModelTable = std::array<FuelModel, FuelModelSlotCount>;

// Clears every slot (number -1) and writes the 58 standard models into the slots of their numbers.
void FillStandardFuelModels(FuelModelTable& table);
