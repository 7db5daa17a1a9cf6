#pragma once
// Fire-behaviour fuel models: the 13 original models (Anderson 1982, GTR INT-122), the 40 models of
// Scott and Burgan (2005, RMRS-GTR-153) and the non-burnable models 91-99, plus custom models.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace firescience {

// Fixed SAV ratios of the 10-h and 100-h classes (Rothermel 1972; Scott and Burgan 2005).
inline constexpr double kSav10hPerFt = 109.0;
inline constexpr double kSav100hPerFt = 30.0;

struct FuelModel {
    int number = -1; // -1: no model
    std::string code;
    double load1hTonsPerAcre = 0.0;
    double load10hTonsPerAcre = 0.0;
    double load100hTonsPerAcre = 0.0;
    double loadLiveHerbTonsPerAcre = 0.0;
    double loadLiveWoodyTonsPerAcre = 0.0;
    bool dynamic = false; // herbaceous load cures with its moisture (Scott and Burgan 2005)
    double sav1hPerFt = 0.0;
    double savLiveHerbPerFt = 0.0;
    double savLiveWoodyPerFt = 0.0;
    double depthFt = 0.0;
    double extinctionMoistureFraction = 0.0; // dead fuel moisture of extinction
    double heatDeadBtuPerLb = 0.0;
    double heatLiveBtuPerLb = 0.0;
    std::string name;

    double TotalLoadTonsPerAcre() const {
        return load1hTonsPerAcre + load10hTonsPerAcre + load100hTonsPerAcre + loadLiveHerbTonsPerAcre +
               loadLiveWoodyTonsPerAcre;
    }
    // A model that cannot carry a surface fire: no dead fuel, no depth or no extinction moisture
    // (also every model 91-99).
    bool IsBurnable() const;
};

inline constexpr int kMaxFuelModelNumber = 256;

// The published standard model of this number, or nullptr (unknown number).
const FuelModel* StandardFuelModel(int number);
// Numbers of all 58 standard models in ascending order.
const std::vector<int>& StandardFuelModelNumbers();
inline bool IsNonBurnableNumber(int number) {
    return number >= 90 && number <= 99;
}

// Standard models with custom models laid over them, indexed by number 0-256.
class FuelModelSet {
public:
    FuelModelSet(); // the standard models
    // Replaces or adds a model; false when its number is outside 1-256.
    bool Set(const FuelModel& model);
    const FuelModel* Find(int number) const; // nullptr when the number has no model
    bool IsCustom(int number) const;

private:
    std::array<FuelModel, kMaxFuelModelNumber + 1> models_;
    std::array<bool, kMaxFuelModelNumber + 1> custom_{};
};

// The fuel-bed figures Scott and Burgan (2005) print for each model, computed with all
// herbaceous load live (uncured): surface-area weighted SAV, bulk density and beta/beta-optimum.
struct FuelBedCharacteristics {
    double characteristicSavPerFt = 0.0;
    double bulkDensityLbPerFt3 = 0.0;
    double packingRatio = 0.0;
    double relativePackingRatio = 0.0;
};
FuelBedCharacteristics ComputeCharacteristics(const FuelModel& model);

} // namespace firescience
