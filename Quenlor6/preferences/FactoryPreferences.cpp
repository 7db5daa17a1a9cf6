// The factory preferences (data/defaults.cfg): fixed ramps, decimals and legends chosen so that
// every layer reads the same on every start. Nothing here is random: an empty ramp would colour
// classes from the clock.
#include "Quenlor6/preferences/FactoryPreferences.h"
#include "Quenlor6/common/LayerTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

using Keys = std::vector<uint32_t>;

// Ordered ramps: light to dark, or low to high danger, never through the no-data white.
const Keys TerrainRamp = {Rgb(0, 110, 50),   Rgb(120, 180, 70), Rgb(230, 220, 130),
                          Rgb(170, 120, 60), Rgb(110, 70, 40),  Rgb(170, 170, 170)};
const Keys SlopeRamp = {Rgb(60, 160, 60), Rgb(255, 230, 0), Rgb(220, 30, 30)};
// Hue wheel that ends where it starts, so north reads the same from both sides.
const Keys CircularRamp = {Rgb(220, 0, 0),   Rgb(240, 220, 0), Rgb(0, 180, 0), Rgb(0, 200, 220),
                           Rgb(30, 60, 220), Rgb(200, 0, 200), Rgb(220, 0, 0)};
// Eight compass sectors, one hue each, then north again: a ramp with one key per class gives every
// sector its own colour, where the wheel above repeats a colour over eight classes.
const Keys CompassRamp = {Rgb(220, 0, 0),    Rgb(245, 140, 0), Rgb(230, 210, 0),
                          Rgb(0, 170, 0),    Rgb(0, 190, 210), Rgb(30, 70, 220),
                          Rgb(130, 40, 200), Rgb(210, 0, 160), Rgb(220, 0, 0)};
const Keys CanopyRamp = {Rgb(235, 245, 190), Rgb(120, 190, 80), Rgb(0, 80, 30)};
const Keys LoadRamp = {Rgb(245, 225, 170), Rgb(190, 130, 60), Rgb(100, 50, 20)};
const Keys HeatRamp = {Rgb(255, 250, 150), Rgb(255, 200, 0), Rgb(255, 100, 0), Rgb(200, 0, 0),
                       Rgb(100, 0, 0)};
const Keys SpectralRamp = {Rgb(40, 60, 200), Rgb(80, 200, 200), Rgb(250, 235, 80), Rgb(240, 120, 30),
                           Rgb(180, 0, 0)};
const Keys RadiationRamp = {Rgb(40, 40, 120), Rgb(200, 60, 60), Rgb(255, 220, 60)};
// Dry (red) to wet (blue).
const Keys MoistureRamp = {Rgb(200, 60, 20), Rgb(240, 200, 80), Rgb(120, 200, 220), Rgb(20, 60, 180)};
const Keys WindRamp = {Rgb(170, 210, 255), Rgb(60, 120, 220), Rgb(120, 40, 160), Rgb(200, 0, 80)};
// Low indexes are the dangerous ones.
const Keys IndexRamp = {Rgb(200, 0, 0), Rgb(255, 200, 0), Rgb(60, 160, 60)};
// Early arrivals hot, late ones cool.
const Keys ArrivalRamp = {Rgb(200, 0, 0), Rgb(255, 200, 0), Rgb(80, 200, 80), Rgb(40, 80, 200)};
const Keys SpreadVectorRamp = {Rgb(255, 200, 0), Rgb(255, 100, 0), Rgb(200, 0, 0)};
const Keys SpotVectorRamp = {Rgb(0, 160, 80), Rgb(200, 0, 200)};

struct LayerLook {
    const Keys* ramp;
    int decimals;
};

// Index = layer type.
const LayerLook LayerLooks[LayerTypeCount] = {
    {&TerrainRamp, 0},   // 0 Elevation
    {&SlopeRamp, 0},     // 1 Slope
    {&CircularRamp, 0},  // 2 Aspect
    {&SpectralRamp, 0},  // 3 Fuel Model (a predefined legend below)
    {&CanopyRamp, 0},    // 4 Canopy Cover
    {&CanopyRamp, 1},    // 5 Stand Height
    {&CanopyRamp, 1},    // 6 Canopy Base Height
    {&CanopyRamp, 2},    // 7 Canopy Bulk Density
    {&LoadRamp, 1},      // 8 Duff Loading
    {&LoadRamp, 0},      // 9 Coarse Woody Fuels
    {&SpectralRamp, 2},  // 10 Generic Grid
    {&HeatRamp, 2},      // 11 Flame Length
    {&HeatRamp, 2},      // 12 Rate of Spread
    {&HeatRamp, 0},      // 13 Fireline Intensity
    {&HeatRamp, 0},      // 14 Heat/Unit Area
    {&HeatRamp, 0},      // 15 Crown Fire Activity
    {&RadiationRamp, 0}, // 16 Solar Radiation
    {&MoistureRamp, 3},  // 17 1hr Fuel Moisture
    {&MoistureRamp, 3},  // 18 10hr Fuel Moisture
    {&WindRamp, 1},      // 19 Midflame Windspeed
    {&HeatRamp, 2},      // 20 Horizontal Movement Rate
    {&CompassRamp, 0},   // 21 Max Spread Direction
    {&HeatRamp, 2},      // 22 Elliptical Dimension a
    {&HeatRamp, 2},      // 23 Elliptical Dimension b
    {&HeatRamp, 2},      // 24 Elliptical Dimension c
    {&HeatRamp, 0},      // 25 MAXSPOT (Combined)
    {&MoistureRamp, 3},  // 26 100hr Fuel Moisture
    {&MoistureRamp, 3},  // 27 1000hr Fuel Moisture
    {&HeatRamp, 2},      // 28 Crown Fraction Burned
    {&IndexRamp, 1},     // 29 Torching Index
    {&IndexRamp, 1},     // 30 Crowning Index
    {&CircularRamp, 0},  // 31 MAXSPOT Direction
    {&HeatRamp, 0},      // 32 MAXSPOT Distance
    {&CircularRamp, 0},  // 33 Wind Direction
    {&WindRamp, 1},      // 34 Wind Speed
    {&HeatRamp, 2},      // 35 MTT ROS
    {&HeatRamp, 0},      // 36 MTT Node Influence
    {&ArrivalRamp, 0},   // 37 MTT Arrival Time
    {&HeatRamp, 0},      // 38 MTT Fireline Intensity
    {&HeatRamp, 3},      // 39 MTT Burn Probability
    {&SpectralRamp, 0},  // 40 Treatment
    {&SpectralRamp, 0},  // 41 Treat Opportunity
    {&SpectralRamp, 0},  // 42 Ignition
    {&HeatRamp, 0},      // 43 Vantrel Reaction Intensity
    {&SpectralRamp, 0},  // 44 Fuelbed
    {&LoadRamp, 0},      // 45 Emissions
    {&LoadRamp, 1},      // 46 Fuel Consumption
    {&HeatRamp, 0},      // 47 Percent Reduced
    {&LoadRamp, 1},      // 48 Carbon Loading
    {&LoadRamp, 1},      // 49 Duff Depth
    {&HeatRamp, 0},      // 50 Mineral Soil Exposed
};

constexpr uint32_t NoDataWhite = 16777215;

struct FixedClass {
    float value;
    uint32_t color;
};

void AddLegend(AppSettings& settings, int layerType, const char* name, int unique, int unitsIndex,
               int decimals, const std::vector<FixedClass>& classes) {
    auto legend = std::make_unique<CPredefinedThemeLegend>();
    legend->ClearClasses();
    legend->Name = name;
    legend->LayerType = layerType;
    legend->SetUniqueValues(unique);
    legend->SetUnitsIndex(static_cast<int16_t>(unitsIndex));
    legend->SetDecimals(decimals);
    legend->InsertClass(CLegendEntry(-9999.0f, NoDataWhite));
    for (const FixedClass& c : classes)
        legend->InsertClass(CLegendEntry(c.value, c.color));
    legend->SetMin(classes.front().value);
    legend->SetMax(classes.back().value);
    CThemePreference& pref = settings.ThemePrefs[layerType];
    pref.UsePredefinedLegend = 1;
    pref.PredefinedLegendName = name;
    pref.UnitsIndex = unitsIndex;
    pref.Decimals = decimals;
    settings.PredefinedLegends.push_back(std::move(legend));
}

uint32_t Blend(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        const double x = static_cast<double>((a >> shift) & 255);
        const double y = static_cast<double>((b >> shift) & 255);
        return static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// Models first..last of one family, light to dark.
void AddFamily(std::vector<FixedClass>& classes, const std::vector<int>& models, uint32_t light,
               uint32_t dark) {
    const size_t n = models.size();
    for (size_t i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        classes.push_back({static_cast<float>(models[i]), Blend(light, dark, t)});
    }
}

std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int m = first; m <= last; ++m)
        v.push_back(m);
    return v;
}

// The 13 models of Anderson (1982) and the 40 of Scott and Burgan (2005) with the non-burnable
// codes, one class each, shaded within their family.
std::vector<FixedClass> FuelModelClasses() {
    const uint32_t grassLight = Rgb(255, 250, 170), grassDark = Rgb(205, 170, 0);
    const uint32_t grassShrubLight = Rgb(235, 215, 150), grassShrubDark = Rgb(170, 140, 60);
    const uint32_t shrubLight = Rgb(240, 190, 140), shrubDark = Rgb(140, 75, 25);
    const uint32_t understoryLight = Rgb(200, 220, 130), understoryDark = Rgb(95, 125, 35);
    const uint32_t litterLight = Rgb(165, 225, 165), litterDark = Rgb(0, 90, 35);
    const uint32_t slashLight = Rgb(235, 165, 235), slashDark = Rgb(135, 0, 120);
    std::vector<FixedClass> classes;
    AddFamily(classes, Range(1, 3), grassLight, grassDark);
    AddFamily(classes, Range(4, 7), shrubLight, shrubDark);
    AddFamily(classes, Range(8, 10), litterLight, litterDark);
    AddFamily(classes, Range(11, 13), slashLight, slashDark);
    classes.push_back({91.0f, Rgb(150, 110, 120)}); // urban
    classes.push_back({92.0f, Rgb(200, 225, 245)}); // snow, ice
    classes.push_back({93.0f, Rgb(235, 185, 215)}); // agriculture
    classes.push_back({98.0f, Rgb(40, 80, 200)});   // water
    classes.push_back({99.0f, Rgb(150, 150, 150)}); // barren
    AddFamily(classes, Range(101, 109), grassLight, grassDark);
    AddFamily(classes, Range(121, 124), grassShrubLight, grassShrubDark);
    AddFamily(classes, Range(141, 149), shrubLight, shrubDark);
    AddFamily(classes, Range(161, 165), understoryLight, understoryDark);
    AddFamily(classes, Range(181, 189), litterLight, litterDark);
    AddFamily(classes, Range(201, 204), slashLight, slashDark);
    return classes;
}

void AddFactoryLegends(AppSettings& settings) {
    AddLegend(settings, 3, "Fuel Models by Family", 1, 0, 0, FuelModelClasses());
    // Unburnable, surface, passive and active crown fire.
    AddLegend(settings, 15, "Crown Fire Activity", 1, 0, 0,
              {{0.0f, Rgb(200, 200, 200)},
               {1.0f, Rgb(255, 220, 0)},
               {2.0f, Rgb(255, 130, 0)},
               {3.0f, Rgb(210, 0, 0)}});
    // Metres, at the customary 1, 2, 4, 8, 11 and 25 ft breaks.
    AddLegend(settings, 11, "Flame Length Classes", 0, 0, 2,
              {{0.0f, Rgb(200, 200, 200)},
               {0.3f, Rgb(70, 110, 230)},
               {0.6f, Rgb(90, 190, 230)},
               {1.2f, Rgb(70, 180, 70)},
               {2.4f, Rgb(250, 225, 0)},
               {3.4f, Rgb(255, 140, 0)},
               {7.6f, Rgb(220, 0, 0)},
               {100.0f, Rgb(120, 0, 70)}});
    // Chains per hour, the customary breaks.
    AddLegend(settings, 12, "Rate of Spread Classes", 0, 2, 1,
              {{0.0f, Rgb(200, 200, 200)},
               {2.0f, Rgb(70, 110, 230)},
               {5.0f, Rgb(90, 190, 230)},
               {20.0f, Rgb(70, 180, 70)},
               {50.0f, Rgb(250, 225, 0)},
               {150.0f, Rgb(255, 140, 0)},
               {10000.0f, Rgb(220, 0, 0)}});
}

} // namespace

void SetFactoryPreferences(AppSettings& settings) {
    settings.FreePreferenceLists();
    settings.AppFolder.clear();
    settings.DefaultTempFolder.clear();
    settings.ApplyBuiltInDefaults(); // TempFolder empty: the program keeps its own storage folder
    settings.MainWindowPlacement = {1, -1, -1, -1, -1};
    settings.VectorPrefs = CVectorPreferences();

    // The ramp list offers every ramp the layers use, each once.
    std::vector<const Keys*> offered;
    auto offer = [&](const Keys& keys) {
        if (std::find(offered.begin(), offered.end(), &keys) != offered.end())
            return;
        offered.push_back(&keys);
        auto ramp = std::make_unique<CColorRamp>();
        ramp->SetColors(keys);
        settings.ColorRamps.push_back(std::move(ramp));
    };
    for (int t = 0; t < LayerTypeCount; ++t) {
        CThemePreference& pref = settings.ThemePrefs[t];
        pref.Ramp.SetColors(*LayerLooks[t].ramp);
        pref.Decimals = LayerLooks[t].decimals;
        offer(*LayerLooks[t].ramp);
    }
    settings.ThemePrefs[2].ClassCount = 16; // compass sectors of 22.5 degrees
    // Spread directions read as azimuth degrees in eight compass sectors, not as radians.
    settings.ThemePrefs[21].UnitsIndex = 1;
    settings.ThemePrefs[21].ClassCount = 8;
    AddFactoryLegends(settings);

    const Keys* vectorRamps[WindVectorKindCount] = {&WindRamp, &SpreadVectorRamp, &SpotVectorRamp};
    const int vectorDecimals[WindVectorKindCount] = {1, 1, 0};
    for (int k = 0; k < WindVectorKindCount; ++k) {
        settings.WindVectorPrefs[k] = CWindVectorPreferences();
        settings.WindVectorPrefs[k].Kind = k;
        settings.WindVectorPrefs[k].Ramp.SetColors(*vectorRamps[k]);
        settings.WindVectorPrefs[k].Decimals = vectorDecimals[k];
        // Arrows spaced by their drawn size at every zoom, so they thin out over the map below.
        settings.WindVectorPrefs[k].AutoDensity = 1;
        offer(*vectorRamps[k]);
    }
    settings.KeepLandscapeInMemory = 1;
    settings.BackgroundColor = FactoryBackgroundColor;
    settings.UseBackgroundImage = 0;
    settings.BackgroundImagePath.clear();
    settings.WxGraphSettings = CWxGraphSettings();
}
