#pragma once
// The rules of the landscape file generation dialog without its window: which controls are
// enabled, what each theme's source text reads, the grid definition and the handlers. The wx
// dialog shows this state and calls these handlers.

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/landscape/GenerateLcpBuild.h"

#include <functional>
#include <string>

struct GenerateLcpThemeEnabling {
    bool useSource = false;
    bool constantEdit = false; // the constant edit and its spin
    bool browse = false;
    bool units = true;
    bool constantBox = true;
};

class GenerateLcpModel {
public:
    GenerateLcpSettings values;
    bool sourceHasCrown = false;   // the source landscape header has crown fuels
    bool sourceFromOpener = false; // fixed for the dialog's life: Clear Fields and the source button off
    bool gridDefinitionEditable = true;
    bool created = false;
    std::string outputPath;
    // Shortens a grid path for the theme's source edit; the whole path when unset.
    std::function<std::string(int theme, const std::string& path)> compactPath;

    CHeaderData sourceHeader;

    // Reads a source landscape (.lcp, or else a GeoTIFF landscape) and takes over its grid
    // definition, units, latitude and description; its themes become use-source. False, with a
    // message and the source left as it was, when it cannot be read.
    bool LoadSource(const std::string& path);

    // A chosen ESRI .prj: kept and the latitude taken from it; "Unrecognized projection." and no
    // change when it describes none.
    bool SetProjectionFile(const std::string& path);

    GenerateLcpThemeEnabling Enabling(int theme) const;
    std::string SourceText(int theme) const;
    // Recomputes whether the grid definition is typed or taken from the source or the first grid.
    void UpdateGridDefinition();

    // The theme's grid file after its check; false (nothing changed) when the check fails.
    bool ChooseGrid(int theme, const std::string& path);
    void SetConstant(int theme, bool on);
    void SetUseSource(int theme, bool on);
    void SetIncludeCrown(bool on);
    void ClearFields();
    // Save As to path: refuses the source or a grid as destination, asks about themes that need
    // to be set, then builds. 0 when built (created and outputPath set).
    int SaveAs(const std::string& path);

    static const char* ThemeName(int theme);
};
