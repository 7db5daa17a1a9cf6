/*
 * Draws uniform doubles by combining two congruential sequences and shuffling the first through a
 * table. The constructor turns the clock into a negative Seed, and the first draw sees that sign
 * and fills the table. The caller's seed variable carries the first sequence, while Seed2,
 * LastValue and Table stay in the object, so repeating a series means starting again from the same
 * zero or negative seed.
 */
#include "Quenlor6/common/RandomGenerator.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <random>

namespace {

constexpr int32_t Modulus1 = 2147483563;
constexpr int32_t Multiplier1 = 40014;
constexpr int32_t Quotient1 = 53668;
constexpr int32_t Remainder1 = 12211;
constexpr int32_t Modulus2 = 2147483399;
constexpr int32_t Multiplier2 = 40692;
constexpr int32_t Quotient2 = 52774;
constexpr int32_t Remainder2 = 3791;
constexpr int TableSize = 32;
// Maps 1 to Modulus1 - 1 onto the slots 0 to 31; 2147483562 / 67108862 is 31.
constexpr int32_t TableDivisor = 1 + (Modulus1 - 1) / TableSize;
constexpr double Scale = 4.656613057391769e-10; // 1 / Modulus1
constexpr double LargestResult = 0.99999988;

static_assert(Modulus1 == Multiplier1 * Quotient1 + Remainder1);
static_assert(Modulus2 == Multiplier2 * Quotient2 + Remainder2);
static_assert(TableDivisor == 67108862);

// Schrage's method: multiplier * s mod modulus without overflowing 32 bits.
int32_t Step(int32_t s, int32_t multiplier, int32_t quotient, int32_t remainder, int32_t modulus) {
    const int32_t k = s / quotient;
    // Both products fit in 32 bits because s - k * quotient stays below the quotient. For s =
    // 53669 in the first sequence, k is 1 and the result is 40014 - 12211 = 27803.
    s = multiplier * (s - k * quotient) - k * remainder;
    if (s < 0)
        s += modulus;
    return s;
}

} // namespace

RandomNumberGenerator::RandomNumberGenerator() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    SeedTime.time = millis / 1000;
    SeedTime.millitm = static_cast<uint16_t>(millis % 1000);
    const std::time_t seconds = static_cast<std::time_t>(SeedTime.time);
    std::tm local{};
    if (localtime_r(&seconds, &local)) {
        // tm_gmtoff counts seconds east of UTC, so 7200 becomes -120.
        SeedTime.timezone = static_cast<int16_t>(-local.tm_gmtoff / 60);
        SeedTime.dstflag = static_cast<int16_t>(local.tm_isdst > 0 ? 1 : 0);
    }
    // A private engine rather than srand/rand: generators are made on worker threads too.
    const uint32_t clockSeed =
        static_cast<uint32_t>(SeedTime.millitm) + static_cast<uint32_t>(SeedTime.time & 0xffffffffu);
    std::minstd_rand engine(clockSeed);
    // Gives -1 to -10000, never 0 or a positive seed that would skip the table build.
    Seed = -static_cast<int32_t>(engine() % 10000) - 1;
}

double RandomNumberGenerator::UniformFromSeed(int32_t& seed) {
    if (seed <= 0) {
        // INT32_MIN has no positive counterpart, and a seed of 0 would stay 0 at each step.
        if (seed == 0 || seed == INT32_MIN)
            seed = 1;
        else
            seed = -seed;
        Seed2 = seed;
        // Of the 40 steps the first 8 only warm the sequence up; the rest fill slots 31 down to 0.
        for (int j = TableSize + 7; j >= 0; --j) {
            seed = Step(seed, Multiplier1, Quotient1, Remainder1, Modulus1);
            if (j < TableSize)
                Table[j] = seed;
        }
        LastValue = Table[0];
    }
    seed = Step(seed, Multiplier1, Quotient1, Remainder1, Modulus1);
    Seed2 = Step(Seed2, Multiplier2, Quotient2, Remainder2, Modulus2);
    // The previous result picks the slot, which is then refilled with the new first-sequence
    // value.
    const int j = LastValue / TableDivisor;
    LastValue = Table[j] - Seed2;
    Table[j] = seed;
    // Brings the difference back to at least 1, so the result is never 0 and the next slot index
    // stays in the table.
    if (LastValue < 1)
        LastValue += Modulus1 - 1;
    const double value = LastValue * Scale;
    return value > LargestResult ? LargestResult : value;
}

double RandomNumberGenerator::Uniform() {
    return UniformFromSeed(Seed);
}
