/*
 * Translates between the settings of a 3-D window and the texts, spin positions and swatches of
 * its options page. Load formats the settings for display; Apply parses the page, then calls the
 * target's setters and finally its restore. Text that is not a number lowers the result of Apply
 * but does not stop the remaining values from being applied.
 */
#include "Quenlor6/themes/TerrainOptions.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounded, not truncated: 0.29 x 100 is 28.999..., and the page must show back what it applied.
int ToPercent(double factor) {
    // A factor of 0.05 gives 5 and is raised to 10. Apply divides the position by 100, so such a
    // factor comes back as 0.1 even if the user changed nothing.
    return std::clamp(static_cast<int>(std::lround(factor * 100.0)), TerrainPercentMin, TerrainPercentMax);
}

} // namespace

std::string FormatTerrainFloat(float value) {
    return platform::Format("%g", static_cast<double>(value));
}

TerrainOptionsValues TerrainOptionsRules::Load(const TerrainViewSettings& settings, double vectorExaggeration,
                                               const TerrainMeshInfo& info) {
    TerrainOptionsValues values;
    values.Exaggeration = FormatTerrainFloat(settings.Exaggeration);
    values.Azimuth = FormatTerrainFloat(settings.Azimuth);
    values.Inclination = FormatTerrainFloat(settings.Inclination);
    // The swap is its own inverse, so Apply uses it again to return: 0x112233 becomes 0x332211 and
    // then 0x112233.
    values.BackgroundSwatch = SwapRedBlue(settings.BackgroundColor);
    values.AmbientSwatch = SwapRedBlue(settings.AmbientColor);
    values.DensityPosition = ToPercent(settings.TextureDensity);
    values.VectorPosition = ToPercent(vectorExaggeration);
    values.MaxVertices = platform::Format("%ld", static_cast<long>(info.MaxVertices));
    values.Rows = platform::Format("%ld", static_cast<long>(info.MeshRows));
    values.Columns = platform::Format("%ld", static_cast<long>(info.MeshColumns));
    values.Indices32 = info.Indices32 ? "true" : "false";
    return values;
}

bool TerrainOptionsRules::Apply(const TerrainOptionsValues& values, float lastExaggeration,
                                TerrainOptionsTarget& target) {
    bool allNumbers = true;
    double number = 0;
    float exaggeration = lastExaggeration;
    if (platform::ToDouble(values.Exaggeration, number))
        exaggeration = static_cast<float>(number);
    else
        allNumbers = false;
    const auto readAngle = [&](const std::string& text) {
        double angle = 0;
        if (!platform::ToDouble(text, angle)) {
            allNumbers = false;
            angle = platform::CAtof(text);
        }
        return static_cast<float>(angle);
    };
    // Both angles are parsed before the first setter runs.
    const float azimuth = readAngle(values.Azimuth);
    const float inclination = readAngle(values.Inclination);

    target.SetExaggeration(exaggeration);
    target.SetAmbientColor(SwapRedBlue(values.AmbientSwatch));
    target.SetBackgroundColor(SwapRedBlue(values.BackgroundSwatch));
    target.SetTextureDensity(values.DensityPosition / 100.0);
    target.SetVectorExaggeration(values.VectorPosition / 100.0);
    target.SetAzimuth(azimuth);
    target.SetInclination(inclination);
    // Has to stay last, so that the new mesh and texture are made from the values just set.
    target.RestoreDeviceObjects();
    return allNumbers;
}
