/*
 * Computes the sun's place in the sky for a moment and a site, and from it an estimate of
 * clear-sky radiation. ComputeClearSkySolar is the outer call: it gets a day number from
 * MeeusJulianDay, fills a SolarPositionData, runs Calculate and weakens the radiation by the path
 * through the air. Calculate works in one fixed sequence, from the earth's orbit through nutation
 * and sidereal time to the observer's angles, and leaves its steps in the object's fields, where
 * later steps read them. Angles in those fields are in degrees, except epsilon0, which is in arc
 * seconds.
 */
#include "Skyfetch/SolarPosition.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// One term a * cos(b + c * jme): b is in radians and c in radians per thousand Julian years. A c
// of 6283.07585 makes about a thousand turns in that time, so it is a yearly wave.
struct Term {
    double a, b, c;
};

// Earth periodic terms (Reda & Andreas 2004, Table A4.2).
const Term L0[] = {{175347046.0, 0, 0},
                   {3341656.0, 4.6692568, 6283.07585},
                   {34894.0, 4.6261, 12566.1517},
                   {3497.0, 2.7441, 5753.3849},
                   {3418.0, 2.8289, 3.5231},
                   {3136.0, 3.6277, 77713.7715},
                   {2676.0, 4.4181, 7860.4194},
                   {2343.0, 6.1352, 3930.2097},
                   {1324.0, 0.7425, 11506.7698},
                   {1273.0, 2.0371, 529.691},
                   {1199.0, 1.1096, 1577.3435},
                   {990, 5.233, 5884.927},
                   {902, 2.045, 26.298},
                   {857, 3.508, 398.149},
                   {780, 1.179, 5223.694},
                   {753, 2.533, 5507.553},
                   {505, 4.583, 18849.228},
                   {492, 4.205, 775.523},
                   {357, 2.92, 0.067},
                   {317, 5.849, 11790.629},
                   {284, 1.899, 796.298},
                   {271, 0.315, 10977.079},
                   {243, 0.345, 5486.778},
                   {206, 4.806, 2544.314},
                   {205, 1.869, 5573.143},
                   {202, 2.458, 6069.777},
                   {156, 0.833, 213.299},
                   {132, 3.411, 2942.463},
                   {126, 1.083, 20.775},
                   {115, 0.645, 0.98},
                   {103, 0.636, 4694.003},
                   {102, 0.976, 15720.839},
                   {102, 4.267, 7.114},
                   {99, 6.21, 2146.17},
                   {98, 0.68, 155.42},
                   {86, 5.98, 161000.69},
                   {85, 1.3, 6275.96},
                   {85, 3.67, 71430.7},
                   {80, 1.81, 17260.15},
                   {79, 3.04, 12036.46},
                   {75, 1.76, 5088.63},
                   {74, 3.5, 3154.69},
                   {74, 4.68, 801.82},
                   {70, 0.83, 9437.76},
                   {62, 3.98, 8827.39},
                   {61, 1.82, 7084.9},
                   {57, 2.78, 6286.6},
                   {56, 4.39, 14143.5},
                   {56, 3.47, 6279.55},
                   {52, 0.19, 12139.55},
                   {52, 1.33, 1748.02},
                   {51, 0.28, 5856.48},
                   {49, 0.49, 1194.45},
                   {41, 5.37, 8429.24},
                   {41, 2.4, 19651.05},
                   {39, 6.17, 10447.39},
                   {37, 6.04, 10213.29},
                   {37, 2.57, 1059.38},
                   {36, 1.71, 2352.87},
                   {36, 1.78, 6812.77},
                   {33, 0.59, 17789.85},
                   {30, 0.44, 83996.85},
                   {30, 2.74, 1349.87},
                   {25, 3.16, 4690.48}};
// The digit in a table's name is the power of jme that its sum is multiplied by. The leading
// constant here, 628331966747 / 1e8, is about 6283.32 radians per thousand years, the steady
// advance of the longitude.
const Term L1[] = {{628331966747.0, 0, 0},
                   {206059.0, 2.678235, 6283.07585},
                   {4303.0, 2.6351, 12566.1517},
                   {425.0, 1.59, 3.523},
                   {119.0, 5.796, 26.298},
                   {109.0, 2.966, 1577.344},
                   {93, 2.59, 18849.23},
                   {72, 1.14, 529.69},
                   {68, 1.87, 398.15},
                   {67, 4.41, 5507.55},
                   {59, 2.89, 5223.69},
                   {56, 2.17, 155.42},
                   {45, 0.4, 796.3},
                   {36, 0.47, 775.52},
                   {29, 2.65, 7.11},
                   {21, 5.34, 0.98},
                   {19, 1.85, 5486.78},
                   {19, 4.97, 213.3},
                   {17, 2.99, 6275.96},
                   {16, 0.03, 2544.31},
                   {16, 1.43, 2146.17},
                   {15, 1.21, 10977.08},
                   {12, 2.83, 1748.02},
                   {12, 3.26, 5088.63},
                   {12, 5.27, 1194.45},
                   {12, 2.08, 4694},
                   {11, 0.77, 553.57},
                   {10, 1.3, 6286.6},
                   {10, 4.24, 1349.87},
                   {9, 2.7, 242.73},
                   {9, 5.64, 951.72},
                   {8, 5.3, 2352.87},
                   {6, 2.65, 9437.76},
                   {6, 4.67, 4690.48}};
const Term L2[] = {
    {52919.0, 0, 0},   {8720.0, 1.0721, 6283.0758}, {309.0, 0.867, 12566.152}, {27, 0.05, 3.52},
    {16, 5.19, 26.3},  {16, 3.68, 155.42},          {10, 0.76, 18849.23},      {9, 2.06, 77713.77},
    {7, 0.83, 775.52}, {5, 4.66, 1577.34},          {4, 1.03, 7.11},           {4, 3.44, 5573.14},
    {3, 5.14, 796.3},  {3, 6.05, 5507.55},          {3, 1.19, 242.73},         {3, 6.12, 529.69},
    {3, 0.31, 398.15}, {3, 2.28, 553.57},           {2, 4.38, 5223.69},        {2, 3.75, 0.98}};
const Term L3[] = {{289.0, 5.844, 6283.076}, {35, 0, 0},         {17, 5.49, 12566.15}, {3, 5.2, 155.42},
                   {1, 4.72, 3.52},          {1, 5.3, 18849.23}, {1, 5.97, 242.73}};
const Term L4[] = {{114.0, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
const Term L5[] = {{1, 3.14, 0}};

const Term B0[] = {{280.0, 3.199, 84334.662},
                   {102.0, 5.422, 5507.553},
                   {80, 3.88, 5223.69},
                   {44, 3.7, 2352.87},
                   {32, 4, 1577.34}};
const Term B1[] = {{9, 3.9, 5507.55}, {6, 1.73, 5223.69}};

// Distance terms, in astronomical units after the division by 1e8: the first gives a mean near
// 1.00014 and the second a yearly swing of about 0.0167.
const Term R0[] = {{100013989.0, 0, 0},
                   {1670700.0, 3.0984635, 6283.07585},
                   {13956.0, 3.05525, 12566.1517},
                   {3084.0, 5.1985, 77713.7715},
                   {1628.0, 1.1739, 5753.3849},
                   {1576.0, 2.8469, 7860.4194},
                   {925.0, 5.453, 11506.77},
                   {542.0, 4.564, 3930.21},
                   {472.0, 3.661, 5884.927},
                   {346.0, 0.964, 5507.553},
                   {329.0, 5.9, 5223.694},
                   {307.0, 0.299, 5573.143},
                   {243.0, 4.273, 11790.629},
                   {212.0, 5.847, 1577.344},
                   {186.0, 5.022, 10977.079},
                   {175.0, 3.012, 18849.228},
                   {110.0, 5.055, 5486.778},
                   {98, 0.89, 6069.78},
                   {86, 5.69, 15720.84},
                   {86, 1.27, 161000.69},
                   {65, 0.27, 17260.15},
                   {63, 0.92, 529.69},
                   {57, 2.01, 83996.85},
                   {56, 5.24, 71430.7},
                   {49, 3.25, 2544.31},
                   {47, 2.58, 775.52},
                   {45, 5.54, 9437.76},
                   {43, 6.01, 6275.96},
                   {39, 5.36, 4694},
                   {38, 2.39, 8827.39},
                   {37, 0.83, 19651.05},
                   {37, 4.9, 12139.55},
                   {36, 1.67, 12036.46},
                   {35, 1.84, 2942.46},
                   {33, 0.24, 7084.9},
                   {32, 0.18, 5088.63},
                   {32, 1.78, 398.15},
                   {28, 1.21, 6286.6},
                   {28, 1.9, 6279.55},
                   {26, 4.59, 10447.39}};
const Term R1[] = {{103019.0, 1.10749, 6283.07585},
                   {1721.0, 1.0644, 12566.1517},
                   {702.0, 3.142, 0},
                   {32, 1.02, 18849.23},
                   {31, 2.84, 5507.55},
                   {25, 1.32, 5223.69},
                   {18, 1.42, 1577.34},
                   {10, 5.91, 10977.08},
                   {9, 1.42, 6275.96},
                   {9, 0.27, 5486.78}};
const Term R2[] = {{4359.0, 5.7846, 6283.0758}, {124.0, 5.579, 12566.152}, {12, 3.14, 0},
                   {9, 3.63, 77713.77},         {6, 1.87, 5573.14},        {3, 5.47, 18849.23}};
const Term R3[] = {{145.0, 4.273, 6283.076}, {7, 3.92, 12566.15}};
const Term R4[] = {{4, 2.56, 6283.08}};

// Nutation: multipliers of the five arguments and the coefficients (Table A4.3).
const int Y[][5] = {
    {0, 0, 0, 0, 1},   {-2, 0, 0, 2, 2},  {0, 0, 0, 2, 2},   {0, 0, 0, 0, 2},  {0, 1, 0, 0, 0},
    {0, 0, 1, 0, 0},   {-2, 1, 0, 2, 2},  {0, 0, 0, 2, 1},   {0, 0, 1, 2, 2},  {-2, -1, 0, 2, 2},
    {-2, 0, 1, 0, 0},  {-2, 0, 0, 2, 1},  {0, 0, -1, 2, 2},  {2, 0, 0, 0, 0},  {0, 0, 1, 0, 1},
    {2, 0, -1, 2, 2},  {0, 0, -1, 0, 1},  {0, 0, 1, 2, 1},   {-2, 0, 2, 0, 0}, {0, 0, -2, 2, 1},
    {2, 0, 0, 2, 2},   {0, 0, 2, 2, 2},   {0, 0, 2, 0, 0},   {-2, 0, 1, 2, 2}, {0, 0, 0, 2, 0},
    {-2, 0, 0, 2, 0},  {0, 0, -1, 2, 1},  {0, 2, 0, 0, 0},   {2, 0, -1, 0, 1}, {-2, 2, 0, 2, 2},
    {0, 1, 0, 0, 1},   {-2, 0, 1, 0, 1},  {0, -1, 0, 0, 1},  {0, 0, 2, -2, 0}, {2, 0, -1, 2, 1},
    {2, 0, 1, 2, 2},   {0, 1, 0, 2, 2},   {-2, 1, 1, 0, 0},  {0, -1, 0, 2, 2}, {2, 0, 0, 2, 1},
    {2, 0, 1, 0, 0},   {-2, 0, 2, 2, 2},  {-2, 0, 1, 2, 1},  {2, 0, -2, 0, 1}, {2, 0, 0, 0, 1},
    {0, -1, 1, 0, 0},  {-2, -1, 0, 2, 1}, {-2, 0, 0, 0, 1},  {0, 0, 2, 2, 1},  {-2, 0, 2, 0, 1},
    {-2, 1, 0, 2, 1},  {0, 0, 1, -2, 0},  {-1, 0, 1, 0, 0},  {-2, 1, 0, 0, 0}, {1, 0, 0, 0, 0},
    {0, 0, 1, 2, 0},   {0, 0, -2, 2, 2},  {-1, -1, 1, 0, 0}, {0, 1, 1, 0, 0},  {0, -1, 1, 2, 2},
    {2, -1, -1, 2, 2}, {0, 0, 3, 2, 2},   {2, -1, 0, 2, 2}};
// One row per row of Y, in the same order. Columns 0 and 1 are the sine coefficient for longitude
// and its change per Julian century, columns 2 and 3 the cosine coefficient for obliquity and its
// change, in units of 0.0001 arc second.
const double PE[][4] = {{-171996, -174.2, 92025, 8.9},
                        {-13187, -1.6, 5736, -3.1},
                        {-2274, -0.2, 977, -0.5},
                        {2062, 0.2, -895, 0.5},
                        {1426, -3.4, 54, -0.1},
                        {712, 0.1, -7, 0},
                        {-517, 1.2, 224, -0.6},
                        {-386, -0.4, 200, 0},
                        {-301, 0, 129, -0.1},
                        {217, -0.5, -95, 0.3},
                        {-158, 0, 0, 0},
                        {129, 0.1, -70, 0},
                        {123, 0, -53, 0},
                        {63, 0, 0, 0},
                        {63, 0.1, -33, 0},
                        {-59, 0, 26, 0},
                        {-58, -0.1, 32, 0},
                        {-51, 0, 27, 0},
                        {48, 0, 0, 0},
                        {46, 0, -24, 0},
                        {-38, 0, 16, 0},
                        {-31, 0, 13, 0},
                        {29, 0, 0, 0},
                        {29, 0, -12, 0},
                        {26, 0, 0, 0},
                        {-22, 0, 0, 0},
                        {21, 0, -10, 0},
                        {17, -0.1, 0, 0},
                        {16, 0, -8, 0},
                        {-16, 0.1, 7, 0},
                        {-15, 0, 9, 0},
                        {-13, 0, 7, 0},
                        {-12, 0, 6, 0},
                        {11, 0, 0, 0},
                        {-10, 0, 5, 0},
                        {-8, 0, 3, 0},
                        {7, 0, -3, 0},
                        {-7, 0, 0, 0},
                        {-7, 0, 3, 0},
                        {-7, 0, 3, 0},
                        {6, 0, 0, 0},
                        {6, 0, -3, 0},
                        {6, 0, -3, 0},
                        {-6, 0, 3, 0},
                        {-6, 0, 3, 0},
                        {5, 0, 0, 0},
                        {-5, 0, 3, 0},
                        {-5, 0, 3, 0},
                        {-5, 0, 3, 0},
                        {4, 0, 0, 0},
                        {4, 0, 0, 0},
                        {4, 0, 0, 0},
                        {-4, 0, 0, 0},
                        {-4, 0, 0, 0},
                        {-4, 0, 0, 0},
                        {3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0},
                        {-3, 0, 0, 0}};
// Calculate walks both tables with one index, so a row added to or dropped from just one of them
// must not compile.
static_assert(std::size(Y) == std::size(PE) && std::size(Y) == 63);

constexpr double SunRadiusDegrees = 0.26667;

double Rad(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double Deg(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
// Brings an angle into one turn from 0 up to 360. Subtracting the floor also works for negative
// input: -30 / 360 has floor -1, which leaves 0.91667 of a turn, or 330 degrees.
double LimitDegrees(double degrees) {
    degrees /= 360.0;
    double limited = 360.0 * (degrees - std::floor(degrees));
    if (limited < 0)
        limited += 360.0;
    return limited;
}

template <size_t N> double TermSum(const Term (&terms)[N], double jme) {
    double sum = 0;
    for (const Term& t : terms)
        sum += t.a * std::cos(t.b + t.c * jme);
    return sum;
}

// sums must be ordered by rising power, since sums[i] is weighted by jme to the power i, and count
// must match its length. The tables hold values scaled by 1e8, which the division removes.
double Polynomial(const double* sums, int count, double jme) {
    double value = 0;
    for (int i = 0; i < count; ++i)
        value += sums[i] * std::pow(jme, i);
    return value / 1.0e8;
}

// Horner's scheme with the cubic coefficient first, the reverse of the order Polynomial expects.
double ThirdOrder(double a, double b, double c, double d, double x) {
    return ((a * x + b) * x + c) * x + d;
}

} // namespace

// Returns 0 after filling the result fields, or the code of the first input found out of range.
// The checks come before any assignment, so after a nonzero code the fields still hold whatever
// they held before.
int SolarPositionData::Calculate() {
    if (pressure < 0 || pressure > 5000)
        return 12;
    // Keeps 273 + temperature above zero, since the refraction step below divides by it.
    if (temperature <= -273 || temperature > 6000)
        return 13;
    if (deltaUt1 <= -1 || deltaUt1 >= 1)
        return 17;
    if (std::fabs(deltaT) > 8000)
        return 7;
    if (std::fabs(timezone) > 18)
        return 8;
    if (std::fabs(longitude) > 180)
        return 9;
    if (std::fabs(latitude) > 90)
        return 10;
    if (std::fabs(atmosRefract) > 5)
        return 16;
    if (elevation < -6500000)
        return 11;

    // jd counts days in universal time and jde in dynamical time, deltaT seconds ahead. Sidereal
    // time below follows the earth's rotation and uses jd and jc, while the orbit and nutation use
    // jde's scale in centuries (jce) or thousands of years (jme).
    jc = (jd - 2451545.0) / 36525.0;
    jde = jd + deltaT / 86400.0;
    jce = (jde - 2451545.0) / 36525.0;
    jme = jce / 10.0;

    const double lSums[] = {TermSum(L0, jme), TermSum(L1, jme), TermSum(L2, jme),
                            TermSum(L3, jme), TermSum(L4, jme), TermSum(L5, jme)};
    l = LimitDegrees(Deg(Polynomial(lSums, 6, jme)));
    const double bSums[] = {TermSum(B0, jme), TermSum(B1, jme)};
    b = Deg(Polynomial(bSums, 2, jme));
    const double rSums[] = {TermSum(R0, jme), TermSum(R1, jme), TermSum(R2, jme), TermSum(R3, jme),
                            TermSum(R4, jme)};
    r = Polynomial(rSums, 5, jme);

    // The tables give the earth as seen from the sun; half a turn and a change of sign give the
    // sun as seen from the earth.
    theta = LimitDegrees(l + 180.0);
    beta = -b;

    // Mean elongation of the moon, mean anomalies of the sun and moon, the moon's argument of
    // latitude and the longitude of its ascending node.
    double x[5];
    // Angles in degrees with jce in centuries. Their order must match the columns of Y, which hold
    // the multiplier for each.
    x[0] = ThirdOrder(1.0 / 189474.0, -0.0019142, 445267.11148, 297.85036, jce);
    x[1] = ThirdOrder(-1.0 / 300000.0, -0.0001603, 35999.05034, 357.52772, jce);
    x[2] = ThirdOrder(1.0 / 56250.0, 0.0086972, 477198.867398, 134.96298, jce);
    x[3] = ThirdOrder(1.0 / 327270.0, -0.0036825, 483202.017538, 93.27191, jce);
    x[4] = ThirdOrder(1.0 / 450000.0, 0.0020708, -1934.136261, 125.04452, jce);
    double sumPsi = 0, sumEpsilon = 0;
    for (size_t i = 0; i < std::size(Y); ++i) {
        double xy = 0;
        for (int j = 0; j < 5; ++j)
            xy += x[j] * Y[i][j];
        sumPsi += (PE[i][0] + jce * PE[i][1]) * std::sin(Rad(xy));
        sumEpsilon += (PE[i][2] + jce * PE[i][3]) * std::cos(Rad(xy));
    }
    // The coefficients are in 0.0001 arc second, hence 3600 * 10000. The largest, -171996, comes
    // to about -0.00478 degrees.
    delPsi = sumPsi / 36000000.0;
    delEpsilon = sumEpsilon / 36000000.0;

    // u counts tens of thousands of years. The polynomial is in arc seconds, so its constant
    // 84381.448 becomes about 23.4393 degrees after the division by 3600.
    const double u = jme / 10.0;
    epsilon0 =
        84381.448 +
        u * (-4680.93 +
             u * (-1.55 + u * (1999.25 +
                               u * (-51.38 +
                                    u * (-249.67 +
                                         u * (-39.05 + u * (7.12 + u * (27.87 + u * (5.79 + u * 2.45)))))))));
    epsilon = delEpsilon + epsilon0 / 3600.0;
    // Aberration, about 20.5 arc seconds and less when r is larger. With the nutation in longitude
    // it turns theta into the apparent longitude.
    delTau = -20.4898 / (3600.0 * r);
    lamda = theta + delPsi + delTau;

    // The earth turns slightly more than 360 degrees a day against the stars, hence the factor
    // 360.98564736629. The nutation correction then gives apparent sidereal time.
    nu0 = LimitDegrees(280.46061837 + 360.98564736629 * (jd - 2451545.0) +
                       jc * jc * (0.000387933 - jc / 38710000.0));
    nu = nu0 + delPsi * std::cos(Rad(epsilon));

    const double lamdaRad = Rad(lamda), epsilonRad = Rad(epsilon), betaRad = Rad(beta);
    alpha = LimitDegrees(
        Deg(std::atan2(std::sin(lamdaRad) * std::cos(epsilonRad) - std::tan(betaRad) * std::sin(epsilonRad),
                       std::cos(lamdaRad))));
    delta = Deg(std::asin(std::sin(betaRad) * std::cos(epsilonRad) +
                          std::cos(betaRad) * std::sin(epsilonRad) * std::sin(lamdaRad)));

    // Local hour angle: zero when the sun is on the meridian, growing westward. Adding longitude
    // means that east counts as positive.
    h = LimitDegrees(nu + longitude - alpha);
    xi = 8.794 / (3600.0 * r);

    // Parallax: flattening 0.99664719, equatorial radius 6378140 m.
    const double latRad = Rad(latitude), xiRad = Rad(xi), hRad = Rad(h), deltaRad = Rad(delta);
    // Latitude and height on the flattened earth give px and py, the observer's distances from the
    // axis and from the equatorial plane in equatorial radii. They shift the sun's direction from
    // the earth's centre to the observer.
    const double uu = std::atan(0.99664719 * std::tan(latRad));
    const double px = std::cos(uu) + elevation * std::cos(latRad) / 6378140.0;
    const double py = 0.99664719 * std::sin(uu) + elevation * std::sin(latRad) / 6378140.0;
    const double delAlphaRad = std::atan2(-px * std::sin(xiRad) * std::sin(hRad),
                                          std::cos(deltaRad) - px * std::sin(xiRad) * std::cos(hRad));
    delAlpha = Deg(delAlphaRad);
    deltaPrime = Deg(std::atan2((std::sin(deltaRad) - py * std::sin(xiRad)) * std::cos(delAlphaRad),
                                std::cos(deltaRad) - px * std::sin(xiRad) * std::cos(hRad)));
    hPrime = h - delAlpha;

    const double deltaPrimeRad = Rad(deltaPrime), hPrimeRad = Rad(hPrime);
    e0 = Deg(std::asin(std::sin(latRad) * std::sin(deltaPrimeRad) +
                       std::cos(latRad) * std::cos(deltaPrimeRad) * std::cos(hPrimeRad)));
    // Refraction is added only while the sun's upper edge can still be seen: with atmosRefract
    // 0.5667 the limit is -0.83337 degrees. At e0 = 0, pressure 820 and temperature 11 it lifts
    // the sun by about 0.39 degrees. Below the limit delE stays 0, so e equals e0.
    delE = 0;
    if (e0 >= -1.0 * (SunRadiusDegrees + atmosRefract))
        delE = (pressure / 1010.0) * (283.0 / (273.0 + temperature)) * 1.02 /
               (60.0 * std::tan(Rad(e0 + 10.3 / (e0 + 5.11))));
    e = e0 + delE;
    zenith = 90.0 - e;

    // Measured westward from south; the half turn added below makes it run eastward from north.
    // Both values are kept because incidence needs the one from south.
    azimuthAstro =
        LimitDegrees(Deg(std::atan2(std::sin(hPrimeRad), std::cos(hPrimeRad) * std::sin(latRad) -
                                                             std::tan(deltaPrimeRad) * std::cos(latRad))));
    azimuth = LimitDegrees(azimuthAstro + 180.0);

    const double zenithRad = Rad(zenith), slopeRad = Rad(slope);
    // Angle between the sun and the normal of a tilted surface, with azmRotation counted from
    // south like azimuthAstro. With slope 0 the second product vanishes and incidence equals
    // zenith.
    incidence =
        Deg(std::acos(std::cos(zenithRad) * std::cos(slopeRad) +
                      std::sin(slopeRad) * std::sin(zenithRad) * std::cos(Rad(azimuthAstro - azmRotation))));
    return 0;
}

// Day number with the time of day as a fraction, counted from noon, so midnight falls on .5. For
// 2000-01-01 12:00 the parts are 730134 + 428 + 1 - 13 + 0.5 + 1720994.5 = 2451545, the epoch that
// Calculate subtracts.
double MeeusJulianDay(int year, int month, int day, int hour, int minute) {
    int y = year, m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    int b = 0;
    // From 1582-10-15 on, b takes out the century leap days that the Gregorian calendar omits; for
    // 2024 a is 20 and b is 2 - 20 + 5 = -13. The test uses the unshifted date.
    if (year * 10000 + month * 100 + day >= 15821015) {
        const int a = y / 100;
        b = 2 - a + a / 4;
    }
    // The 0.0001 in 30.6001 keeps rounding errors from dropping a day: in April 30.6 * 5 should be
    // exactly 153, and a product just below it would truncate to 152.
    return std::trunc(365.25 * y) + std::trunc(30.6001 * (m + 1)) + day + b +
           (hour * 60.0 + minute) * 60000.0 / 86400000.0 + 1720994.5;
}

// Takes elevation in feet and converts it to metres. Returns -1 when Calculate rejects the input,
// such as a latitude beyond 90, and 0 when the sun is down.
double ComputeClearSkySolar(int year, int month, int day, int hour, int minute, double latitude,
                            int elevation) {
    const double elevationMetres = elevation / 3.2808;
    SolarPositionData spa;
    spa.jd = MeeusJulianDay(year, month, day, hour, minute);
    spa.latitude = latitude;
    spa.elevation = elevationMetres;
    spa.pressure = 820;
    spa.temperature = 11;
    spa.atmosRefract = 0.5667;
    if (spa.Calculate() != 0)
        return -1;
    const double altitude = 90.0 - spa.zenith;
    // The altitude includes refraction. Leaving here at zero or below keeps the sine that the last
    // formula divides by above zero.
    if (altitude <= 0)
        return 0;
    const double altitudeRad = Rad(altitude);
    // The sun's angle above a horizontal surface.
    const double onSurface =
        std::asin(std::cos(Rad(spa.azimuth)) * std::cos(altitudeRad) * std::cos(Rad(90.0)) +
                  std::sin(altitudeRad) * std::sin(Rad(90.0)));
    // For a flat surface cos 90 is zero but for rounding and sin 90 is 1, so the arcsine returns
    // the altitude again and the azimuth has no real weight.
    if (onSurface < 0)
        return 0;
    // Dividing by the sine lengthens the air path as the sun sinks, and the exponential shortens
    // it with height. At elevation 0 and an altitude of 30 degrees this is 1370 * 0.7^2 * 0.5,
    // about 336.
    return 1370.0 * std::pow(0.7, std::exp(-0.0001467 * elevationMetres) / std::sin(altitudeRad)) *
           std::sin(onSurface);
}
