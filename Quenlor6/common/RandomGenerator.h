#pragma once
// Uniform doubles in (0, 1): L'Ecuyer's two combined multiplicative congruential generators with a
// Bays-Durham shuffle of 32 entries (Press et al., Numerical Recipes, "ran2").

#include <cstdint>

struct RandomSeedTime {
    int64_t time = 0;     // seconds since 1970
    uint16_t millitm = 0; // milliseconds
    int16_t timezone = 0; // minutes west of UTC
    int16_t dstflag = 0;  // summer time in force
};

struct RandomNumberGenerator {
    RandomNumberGenerator();

    // Next value from the caller's seed variable; a seed of 0 or below (re)builds the table.
    double UniformFromSeed(int32_t& seed);
    // Next value from the generator's own seed, which starts negative so the first draw builds the table.
    double Uniform();

    RandomSeedTime SeedTime;
    int32_t Seed = 0;
    int32_t Seed2 = 123456789;
    int32_t LastValue = 0;
    int32_t Table[32] = {};
};
