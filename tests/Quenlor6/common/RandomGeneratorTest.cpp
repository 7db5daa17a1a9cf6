/*
 * Checks the seeded generator through its two entry points: UniformFromSeed, which works on a seed
 * the caller holds, and Uniform, which works on the generator's own Seed. Zero or a negative seed
 * builds Table and leaves the seed positive; later draws with a positive seed reuse that table.
 */
#include "Quenlor6/common/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace {

// The seed is a by-value copy because UniformFromSeed writes the next state back into it. Each
// call also gets a new generator, so no table carries over between sequences.
std::vector<double> Draws(int32_t seed, int count) {
    RandomNumberGenerator generator;
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(generator.UniformFromSeed(seed));
    return values;
}

} // namespace

TEST(RandomNumberGenerator, SameSeedSameSequence) {
    EXPECT_EQ(Draws(-42, 100), Draws(-42, 100));
    EXPECT_NE(Draws(-42, 100), Draws(-43, 100));
}

TEST(RandomNumberGenerator, ZeroMinusOneAndSmallestIntAllStartFromOne) {
    const auto one = Draws(-1, 200);
    EXPECT_EQ(Draws(0, 200), one);
    // Negating INT32_MIN does not fit in 32 bits, so this seed needs its own handling.
    EXPECT_EQ(Draws(INT32_MIN, 200), one);
}

TEST(RandomNumberGenerator, PositiveSeedDoesNotRebuildTheTable) {
    RandomNumberGenerator generator;
    int32_t seed = -7;
    generator.UniformFromSeed(seed);
    ASSERT_GT(seed, 0);
    // Another positive seed on the same generator: the sign, not the value, decides whether the
    // table is rebuilt.
    int32_t other = 12345;
    for (int i = 0; i < 20; ++i) {
        int32_t before[32];
        std::copy(std::begin(generator.Table), std::end(generator.Table), before);
        generator.UniformFromSeed(other);
        int changed = 0;
        for (int j = 0; j < 32; ++j)
            changed += before[j] != generator.Table[j];
        EXPECT_LE(changed, 1); // one slot per draw; a rebuild would change them all
    }
    EXPECT_GT(other, 0);
}

TEST(RandomNumberGenerator, DrawsStayInsideTheOpenInterval) {
    RandomNumberGenerator generator;
    int32_t seed = 0;
    double low = 1.0;
    double high = 0.0;
    double sum = 0.0;
    const int count = 1000000;
    for (int i = 0; i < count; ++i) {
        const double v = generator.UniformFromSeed(seed);
        ASSERT_GT(v, 0.0);
        ASSERT_LT(v, 1.0);
        ASSERT_LE(v, 0.99999988);
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
    }
    // A million even draws put about 100 values below 1e-4, and the mean's standard error is near
    // 0.0003, so 0.002 leaves ample room.
    EXPECT_LT(low, 1e-4);
    EXPECT_GT(high, 1.0 - 1e-4);
    EXPECT_NEAR(sum / count, 0.5, 0.002);
}

TEST(RandomNumberGenerator, ConstructionLeavesATableToBuild) {
    RandomNumberGenerator generator;
    EXPECT_GE(generator.Seed, -10000);
    EXPECT_LE(generator.Seed, -1);
    EXPECT_EQ(generator.Seed2, 123456789);
    const double first = generator.Uniform();
    EXPECT_GT(first, 0.0);
    EXPECT_GT(generator.Seed, 0);
}
