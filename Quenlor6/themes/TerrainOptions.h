#pragma once
// Settings of one 3-D window and the rules of its "3D Options" page: what the page shows when it
// opens and how Apply hands the values back, in a fixed order.

#include <cstdint>
#include <string>

// The window keeps its colours as 0x00RRGGBB; the page's swatches hold COLORREF (0x00BBGGRR).
inline constexpr uint32_t SwapRedBlue(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

struct TerrainViewSettings {
    uint32_t BackgroundColor = 0xB5B5FF; // 0x00RRGGBB
    uint32_t AmbientColor = 0x444444;    // 0x00RRGGBB
    float Exaggeration = 1.0f;
    float Azimuth = 315.0f;      // degrees clockwise from north
    float Inclination = 75.0f;   // degrees above the horizon
    double TextureDensity = 4.0; // texture pixels per mesh vertex along each axis
};

// The mesh figures the page's Info group shows.
struct TerrainMeshInfo {
    uint32_t MaxVertices = 0;
    uint32_t MeshRows = 0;
    uint32_t MeshColumns = 0;
    bool Indices32 = true;
};

// The page's controls as texts, positions and swatch colours.
struct TerrainOptionsValues {
    std::string Exaggeration;      // edit 1025
    std::string Azimuth;           // edit 1026
    std::string Inclination;       // edit 1027
    uint32_t BackgroundSwatch = 0; // COLORREF, swatch 1086
    uint32_t AmbientSwatch = 0;    // COLORREF, swatch 1087
    int DensityPosition = 400;     // spin 1035, percent
    int VectorPosition = 100;      // spin 1036, percent
    std::string MaxVertices, Rows, Columns, Indices32;
};

// Where Apply writes, in the order the calls are made.
class TerrainOptionsTarget {
public:
    virtual ~TerrainOptionsTarget() = default;
    virtual void SetExaggeration(float value) = 0;
    virtual void SetAmbientColor(uint32_t rgb) = 0;
    virtual void SetBackgroundColor(uint32_t rgb) = 0;
    virtual void SetTextureDensity(double value) = 0;
    virtual void SetVectorExaggeration(double value) = 0;
    virtual void SetAzimuth(float value) = 0;
    virtual void SetInclination(float value) = 0;
    // New mesh and texture, initial orientation.
    virtual void RestoreDeviceObjects() = 0;
};

inline constexpr int TerrainPercentMin = 10;
inline constexpr int TerrainPercentMax = 1000;

// A float as the page writes it: its shortest general form ("1", "315", "0.25").
std::string FormatTerrainFloat(float value);

class TerrainOptionsRules {
public:
    // The page's values on opening.
    static TerrainOptionsValues Load(const TerrainViewSettings& settings, double vectorExaggeration,
                                     const TerrainMeshInfo& info);
    // Writes the page to the window: exaggeration, ambient and background colours, texture
    // density, vector exaggeration, azimuth, inclination, then the restore. An exaggeration that is
    // not a number keeps lastExaggeration; azimuth and inclination read such text as 0. False when
    // any of the three texts was not a number (the page then shows the standard message; the
    // values are applied all the same).
    static bool Apply(const TerrainOptionsValues& values, float lastExaggeration,
                      TerrainOptionsTarget& target);
};
