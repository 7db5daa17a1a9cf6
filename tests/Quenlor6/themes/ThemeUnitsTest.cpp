/*
 * Checks how a theme converts cell values between the units it is stored in and the units its
 * legend shows. Each table row sets a layer type and a units index on a bare CTheme, attaches a
 * legend with its own units index, and compares the result of GetDisplayValue or GetStoredValue.
 * Both directions must leave -9999 alone, and ConvertUnits must do the same for the theme's own
 * no-data value.
 */
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One conversion to check. A units index has a meaning only together with the layer type and the
// side it is used on: for type 5 a theme index of 3 is metres x 10, while a legend index of 1 is
// feet. A tolerance of 0 demands the exact value.
struct DisplayCase {
    int layerType;
    int16_t themeUnits;
    int16_t legendUnits;
    float stored;
    float shown;
    float tolerance;
};

CThemeLegendData LegendIn(CTheme& theme, int16_t units) {
    CThemeLegendData legend;
    legend.SetTheme(&theme);
    legend.SetUnitsIndex(units);
    return legend;
}

} // namespace

TEST(ThemeUnits, DisplayValues) {
    // The aspect rows fit steps of 15 degrees down from 90: category 13 gives 90 - 12 x 15 = -90,
    // which wraps to 270. For stand height, 150 is first divided by 10 to 15 m, then multiplied by
    // 3.2808 to 49.212 feet.
    const DisplayCase cases[] = {
        {1, 1, 0, 100.0f, 45.0f, 0.0f},    // slope percent to degrees
        {1, 1, 0, 50.0f, 27.0f, 0.0f},     // 26.57 rounded
        {1, 0, 1, 45.0f, 100.0f, 1e-4f},   // degrees to percent
        {2, 0, 0, 1.0f, 90.0f, 0.0f},      // aspect categories to azimuth
        {2, 0, 0, 7.0f, 0.0f, 0.0f},       //
        {2, 0, 0, 13.0f, 270.0f, 0.0f},    //
        {2, 0, 0, 25.0f, 25.0f, 0.0f},     // flat stays 25
        {2, 1, 0, 0.0f, 90.0f, 0.0f},      // degrees counter-clockwise from east
        {2, 2, 0, 123.0f, 123.0f, 0.0f},   // azimuth already
        {4, 0, 0, 1.0f, 10.0f, 0.0f},      // canopy cover classes
        {4, 0, 0, 2.0f, 30.0f, 0.0f},      //
        {4, 0, 0, 3.0f, 60.0f, 0.0f},      //
        {4, 0, 0, 4.0f, 75.0f, 0.0f},      //
        {4, 0, 0, 99.0f, 0.0f, 0.0f},      //
        {4, 1, 0, 45.0f, 45.0f, 0.0f},     // percent already
        {5, 3, 0, 150.0f, 15.0f, 0.0f},    // stand height metres x 10
        {5, 3, 1, 150.0f, 49.212f, 1e-4f}, //
        {6, 4, 0, 328.08f, 10.0f, 1e-4f},  // canopy base height feet x 10
        {7, 3, 0, 25.0f, 0.25f, 1e-7f},    // bulk density kg/m^3 x 100
        {7, 3, 2, 25.0f, 0.25f / 16.0185f, 1e-7f},
        {7, 3, 1, 25.0f, 25.0f, 1e-5f},         // kg/m^3*100 again
        {8, 1, 1, 224.17089f, 10.0f, 1e-4f},    // duff Mg/ha x 10 to tons per acre
        {0, 0, 1, 100.0f, 328.08f, 1e-3f},      // elevation metres to feet
        {0, 1, 0, 328.08f, 100.0f, 1e-4f},      //
        {12, 0, 2, 1.0f, 2.9825454f, 1e-6f},    // m/min to chains per hour
        {12, 0, 1, 1.0f, 3.2808f, 1e-6f},       //
        {13, 0, 1, 34.613f, 10.0f, 1e-4f},      // kW/m to BTU/ft-s
        {14, 0, 1, 100.0f, 8.806f, 1e-4f},      // kJ/m^2 to BTU/ft^2
        {19, 0, 1, 10.0f, 16.0934f, 1e-4f},     // mph to km/h
        {34, 2, 3, 1.0f, 196.8504f, 1e-4f},     // m/s to ft/min
        {21, 0, 1, 3.14159265f, 180.0f, 1e-4f}, // radians to degrees
        {43, 0, 1, 100.0f, 8.80550918f, 1e-5f}, //
        {29, 0, 1, 20.0f, 20.0f, 0.0f},         // torching index: mph and km/h alike
        {10, 0, 1, 7.0f, 7.0f, 0.0f},           // generic grid
    };
    for (const DisplayCase& c : cases) {
        CTheme theme;
        theme.LayerType = c.layerType;
        theme.UnitsIndex = c.themeUnits;
        const CThemeLegendData legend = LegendIn(theme, c.legendUnits);
        EXPECT_NEAR(theme.GetDisplayValue(c.stored, legend), c.shown, c.tolerance)
            << "type " << c.layerType << " from " << c.themeUnits << " to " << c.legendUnits;
        // No data has to come through every conversion in the table bit for bit, or missing cells
        // would be shown as real values.
        EXPECT_EQ(theme.GetDisplayValue(-9999.0f, legend), -9999.0f);
    }
}

TEST(ThemeUnits, StoredValuesUndoDisplayValues) {
    struct RoundTrip {
        int layerType;
        int16_t themeUnits;
        int16_t legendUnits;
        float stored;
    };
    // Only conversions that can be undone belong here. Rounded slope degrees lose information: 50
    // percent shows as 27 degrees, whose tangent gives about 51 percent back, while 100 percent
    // shows as exactly 45 and survives. Aspect and canopy cover types are left out of the table.
    const RoundTrip cases[] = {
        {0, 0, 1, 1234.0f}, {0, 1, 0, 1234.0f}, {1, 1, 0, 100.0f}, {5, 3, 1, 150.0f},  {5, 4, 0, 150.0f},
        {6, 3, 0, 40.0f},   {7, 3, 2, 25.0f},   {7, 3, 3, 25.0f},  {7, 4, 0, 25.0f},   {7, 4, 1, 25.0f},
        {8, 1, 1, 224.0f},  {8, 2, 0, 50.0f},   {12, 0, 1, 5.0f},  {12, 0, 2, 5.0f},   {12, 1, 0, 5.0f},
        {13, 0, 1, 500.0f}, {14, 1, 0, 80.0f},  {19, 0, 3, 12.0f}, {34, 3, 1, 700.0f}, {21, 0, 1, 1.5f},
        {21, 1, 0, 90.0f},  {43, 0, 1, 42.0f},  {43, 1, 0, 42.0f}, {32, 0, 1, 10.0f},  {35, 1, 0, 3.0f},
    };
    for (const RoundTrip& c : cases) {
        CTheme theme;
        theme.LayerType = c.layerType;
        theme.UnitsIndex = c.themeUnits;
        const CThemeLegendData legend = LegendIn(theme, c.legendUnits);
        const float shown = theme.GetDisplayValue(c.stored, legend);
        // The tolerance grows with the value: 1234 may come back off by 0.1234, but 1.5 only by
        // 0.00015.
        EXPECT_NEAR(theme.GetStoredValue(shown, legend), c.stored, std::fabs(c.stored) * 1e-4f)
            << "type " << c.layerType << " from " << c.themeUnits << " to " << c.legendUnits;
        EXPECT_EQ(theme.GetStoredValue(-9999.0f, legend), -9999.0f);
    }
}

TEST(ThemeUnits, OwnNoDataValuePassesUnchanged) {
    CTheme theme;
    theme.LayerType = 0;
    theme.NoDataValue = 255.0f;
    EXPECT_EQ(theme.ConvertUnits(255.0f, 0, 1), 255.0f);
    // The neighbouring value 254 is still converted, to about 833.32, which shows that 255 was
    // held back as no data and not because the conversion did nothing.
    EXPECT_NEAR(theme.ConvertUnits(254.0f, 0, 1), 254.0f * 3.2808f, 1e-3f);
}
