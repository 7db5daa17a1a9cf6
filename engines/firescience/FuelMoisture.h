#pragma once
// Fuel moistures of one fuel model, as fractions of oven-dry weight.

namespace firescience {

struct FuelMoistures {
    double dead1hFraction = 0.06;
    double dead10hFraction = 0.07;
    double dead100hFraction = 0.08;
    double dead1000hFraction = 0.10; // not used by surface spread; carried for outputs
    double liveHerbFraction = 0.60;
    double liveWoodyFraction = 0.90;

    // From the whole percent values of a moisture file line.
    static FuelMoistures FromPercent(double m1h, double m10h, double m100h, double herb, double woody,
                                     double m1000h) {
        return {m1h / 100.0, m10h / 100.0, m100h / 100.0, m1000h / 100.0, herb / 100.0, woody / 100.0};
    }
};

} // namespace firescience
