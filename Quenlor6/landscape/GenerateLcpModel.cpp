/*
 * Keeps the settings of one landscape generation consistent while the user changes them, then
 * hands them to the build. Loading a source, choosing a grid or switching a theme edits the shared
 * values; the source and switch handlers then recompute whether the grid definition is typed or
 * derived, while a chosen grid goes through the grid's own check instead. Themes 0 to 4 always
 * count, 5 to 7 only while crown fuels are included. SaveAs reuses SourceText to find themes that
 * are still unset.
 */
#include "Quenlor6/landscape/GenerateLcpModel.h"

#include "Quenlor6/common/LayerTypes.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include <ogr_spatialref.h>
#include <system_error>

namespace {

// Compares without regard to letter case first, so two spellings that differ only in case clash
// even where the file system tells them apart. This half also works for a destination that does
// not exist yet.
bool SamePath(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    auto lower = [](std::string& s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(x);
    lower(y);
    if (x == y)
        return true;
    // Another spelling or a link of the same file counts as the same file.
    std::error_code error;
    // The error_code overload keeps a missing file from throwing; such a pair counts as different.
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool IsCrown(int theme) {
    return theme >= 5;
}

} // namespace

const char* GenerateLcpModel::ThemeName(int theme) {
    return theme >= 0 && theme < 8 ? LandscapeLayerNames[theme] : "";
}

// The theme must be 0 to 7; it is not checked. Base themes keep the struct's defaults for the
// units and the constant box, which are on.
GenerateLcpThemeEnabling GenerateLcpModel::Enabling(int theme) const {
    const GenerateLcpTheme& t = values.themes[theme];
    GenerateLcpThemeEnabling e;
    if (!IsCrown(theme)) {
        e.useSource = !values.sourcePath.empty();
        e.constantEdit = t.constant;
        e.browse = !t.constant;
        return e;
    }
    const bool crown = values.includeCrown;
    e.constantEdit = crown && t.constant;
    e.browse = crown && !t.constant;
    e.units = e.constantBox = crown;
    e.useSource = crown && !values.sourcePath.empty() && sourceHasCrown;
    return e;
}

// The order of the tests decides: a constant wins over the source, and the source over a grid
// path. SaveAs compares the result with "Needs to be set", so that wording must stay the same in
// both places.
std::string GenerateLcpModel::SourceText(int theme) const {
    const GenerateLcpTheme& t = values.themes[theme];
    if (IsCrown(theme) && !values.includeCrown)
        return "NA";
    if (t.constant)
        return platform::Format(theme == 6 || theme == 7 ? "Constant: %.2f" : "Constant: %.0f", t.value);
    if (!values.sourcePath.empty() && t.useSource)
        return "From Source Landscape File";
    // A theme still marked as use-source gets here only when no source is loaded, so it counts as
    // unset even if it has a grid path.
    if (t.gridPath.empty() || t.useSource)
        return "Needs to be set";
    return compactPath ? compactPath(theme, t.gridPath) : t.gridPath;
}

void GenerateLcpModel::UpdateGridDefinition() {
    bool allConstant = true;
    for (int i = 0; i < (values.includeCrown ? 8 : 5); ++i)
        allConstant = allConstant && values.themes[i].constant;
    // With only constants there is no grid to copy a definition from, so the user types it and the
    // values stay untouched here.
    gridDefinitionEditable = allConstant;
    if (allConstant)
        return;
    if (!values.sourcePath.empty()) {
        // With linear unit 2 the header's lengths are divided by 1000: a cell width of 30 becomes
        // 0.03 and a west edge of 500000 becomes 500.
        const double f = sourceHeader.LinearUnit == 2 ? 1000.0 : 1.0;
        GenerateLcpGrid& g = values.grid;
        g.columns = sourceHeader.Columns;
        g.rows = sourceHeader.Rows;
        g.cellSize = sourceHeader.CellWidth / f;
        g.lowerLeftX = g.referenceX = sourceHeader.WestEdge / f;
        g.lowerLeftY = g.referenceY = sourceHeader.SouthEdge / f;
        g.extentEstablished = true;
        return;
    }
    // The first theme with a path wins, even if it is constant or an excluded crown theme. Without
    // a path the grid keeps its present values.
    for (const GenerateLcpTheme& t : values.themes)
        if (!t.gridPath.empty()) {
            values.grid.ReadFirstGridExtent(t.gridPath);
            return;
        }
}

bool GenerateLcpModel::ChooseGrid(int theme, const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The leading dot is dropped and the case folded below, so ".ASC" ends up as "asc". A name
    // without an extension leaves an empty text and takes the GeoTIFF check.
    extension.erase(0, extension.find_first_not_of('.') == std::string::npos
                           ? extension.size()
                           : extension.find_first_not_of('.'));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The check can itself fix the extent when none is set. It runs before the theme is touched,
    // so a refusal leaves the theme as it was.
    const bool passed =
        extension == "asc" ? values.grid.CheckAsciiGridHeader(path) : values.grid.CheckGeoTiffGrid(path);
    if (!passed)
        return false;
    values.themes[theme].gridPath = path;
    values.themes[theme].useSource = false;
    return true;
}

bool GenerateLcpModel::LoadSource(const std::string& path) {
    platform::Ui& ui = platform::GetUi();
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool lcp = extension == ".lcp";
    // Filled apart from sourceHeader so that a failed read leaves the current source in place.
    CHeaderData header;
    if (lcp) {
        std::FILE* file = platform::OpenRegularFile(path, "rb");
        if (!file) {
            ui.Message("Failed to open landscape file!");
            return false;
        }
        // The version is peeked at to give old files their own message; the file is then rewound
        // so that the header is read from its beginning.
        int32_t version = 0;
        const bool hasVersion = std::fread(&version, sizeof version, 1, file) == 1;
        std::rewind(file);
        const bool read = hasVersion && version >= 10 && header.Read(file) == 0;
        std::fclose(file);
        if (hasVersion && version < 10) {
            ui.Message("Cannot Use Version 1.0 LCP File Format");
            return false;
        }
        if (!read) {
            ui.Message("Error opening file");
            return false;
        }
    } else if (header.ReadFromGdal(path) != 0) {
        ui.Message(
            platform::Format("Error reading Landscape Header from GDAL Datasource for %s", path.c_str()));
        return false;
    }
    sourceHeader = header;
    values.sourcePath = path;
    sourceHasCrown = header.HasCrownFuels();
    values.includeCrown = sourceHasCrown;
    values.grid.latitude = header.Latitude;
    values.gridUnits = std::clamp(header.LinearUnit, 0, 2);
    values.description = header.Description;
    values.themes[0].units = std::clamp<int>(header.UnitCodes[0], 0, 1);
    values.themes[1].units = std::clamp<int>(header.UnitCodes[1], 0, 1);
    // Aspect, fuel model and canopy cover have one-entry lists: the build converts aspect and
    // cover from the source's codes and writes the source's fuel-model option.
    values.themes[2].units = values.themes[3].units = values.themes[4].units = 0;
    // Header codes count from 1 and the list from 0: code 3 selects entry 2, while codes 0 and 9
    // are held to entries 0 and 3.
    if (lcp || sourceHasCrown)
        for (int i = 5; i < 8; ++i)
            values.themes[i].units = std::clamp(header.UnitCodes[i] - 1, 0, 3);
    for (int i = 0; i < 8; ++i) {
        GenerateLcpTheme& t = values.themes[i];
        t.useSource = i < 5 || sourceHasCrown;
        t.constant = false;
        t.gridPath.clear();
        // A grid the .lcp was built from that still exists is used instead of the band.
        if (lcp && !header.LayerFiles[i].empty()) {
            if (std::FILE* grid = platform::OpenRegularFile(header.LayerFiles[i], "rb")) {
                std::fclose(grid);
                t.gridPath = header.LayerFiles[i];
                t.useSource = false;
            }
        }
    }
    // No theme is constant now, so this copies the grid from the new header. It must precede the
    // projection step below, which works out the latitude from the centre of that grid.
    UpdateGridDefinition();
    values.grid.extentEstablished = true;
    if (lcp) {
        const std::string prj = std::filesystem::path(path).replace_extension(".prj").string();
        if (std::filesystem::exists(prj)) {
            values.projectionFile = prj;
            values.grid.SetLatitudeFromPrj(prj);
        }
    }
    return true;
}

bool GenerateLcpModel::SetProjectionFile(const std::string& path) {
    OGRSpatialReference reference;
    if (!ReadEsriPrj(path, reference)) {
        platform::GetUi().Message("Unrecognized projection.");
        return false;
    }
    values.projectionFile = path;
    values.grid.SetLatitudeFromPrj(path);
    return true;
}

// Turning the constant off does not bring the source back; the theme then relies on its grid path
// or reads as unset.
void GenerateLcpModel::SetConstant(int theme, bool on) {
    values.themes[theme].constant = on;
    if (on)
        values.themes[theme].useSource = false;
    UpdateGridDefinition();
}

// Both values of on end the constant state, so the theme then comes from the source or from its
// grid path.
void GenerateLcpModel::SetUseSource(int theme, bool on) {
    values.themes[theme].useSource = on;
    values.themes[theme].constant = false;
    UpdateGridDefinition();
}

void GenerateLcpModel::SetIncludeCrown(bool on) {
    values.includeCrown = on;
    UpdateGridDefinition();
}

// The paths are cleared before the grid is recomputed; otherwise UpdateGridDefinition would copy a
// header or read a grid file over the reset values.
void GenerateLcpModel::ClearFields() {
    const GenerateLcpSettings defaults;
    for (int i = 0; i < 8; ++i) {
        GenerateLcpTheme& t = values.themes[i];
        t.units = 0;
        t.value = defaults.themes[i].value;
        t.gridPath.clear();
        t.useSource = t.constant = false;
    }
    values.gridUnits = 0;
    values.grid.latitude = 45;
    values.description.clear();
    values.sourcePath.clear();
    sourceHeader = CHeaderData();
    sourceHasCrown = false;
    values.includeCrown = false;
    values.grid.columns = values.grid.rows = 0;
    values.grid.lowerLeftX = values.grid.lowerLeftY = -1.0;
    values.grid.referenceX = values.grid.referenceY = -1.0;
    values.grid.extentEstablished = false;
    // The cell size and the projection are kept.
    UpdateGridDefinition();
}

// Returns -8 for a destination that is also an input, -7 when the user declines to write
// constants, and otherwise the result of the build.
int GenerateLcpModel::SaveAs(const std::string& path) {
    platform::Ui& ui = platform::GetUi();
    bool clash = !values.sourcePath.empty() && SamePath(values.sourcePath, path);
    // Grid paths of all eight themes are compared, including crown themes that are not included.
    for (int i = 0; i < 8 && !clash; ++i)
        clash = !values.themes[i].gridPath.empty() && SamePath(values.themes[i].gridPath, path);
    if (clash) {
        ui.Message(
            "Error! Destination Landscape file same as source Landscape file, can not overwrite source "
            "Landscape.");
        return -8;
    }
    // A required theme left unset would silently be written as its default constant.
    std::string unset;
    for (int i = 0; i < (values.includeCrown ? 8 : 5); ++i)
        if (SourceText(i) == "Needs to be set")
            unset += std::string(unset.empty() ? "" : ", ") + ThemeName(i);
    if (!unset.empty() &&
        ui.Message("These themes need to be set: " + unset + ".\nWrite their constant values instead?",
                   "Quenlor6", platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return -7;
    const int result = BuildLandscape(values, path);
    if (result == 0) {
        created = true;
        outputPath = path;
    }
    return result;
}
