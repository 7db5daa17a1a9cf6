#pragma once
// The rules of the wind-vector legend editor (dialog 239) apart from its controls: the class grid
// (row 0 the header, then one row per class: value, colour, relative length), the settings of the
// arrows and labels, Apply of classes, ramps and predefined legends, units and decimals, row
// editing, the two ramps over selected cells, Save As and OK. Messages go through the Ui seam.

#include "Quenlor6/document/LegendCreatorRules.h"

#include <cstdint>
#include <string>
#include <vector>

class CWindVectorTheme;
class CWVLegendData;

inline constexpr const char* DeleteHeaderError = "Can not delete header.";

struct WVGridRow {
    std::string value;
    uint32_t colour = 0;
    std::string length;
};

// The unit names of a vector kind (0 wind, 1 spread, 2 spot).
std::vector<std::string> VectorUnitNames(int kind);

class WVLegendEditorRules {
public:
    WVLegendEditorRules(CWindVectorTheme& theme, CWVLegendData& legend, PredefinedWVLegendList* predefined);

    std::vector<WVGridRow> Rows; // Rows[0] is the header
    std::string Caption;         // "Wind Vector Legend", ...
    std::string LabelText;       // check box 1040
    std::string UnitsLabel;      // label 1506
    std::string Name;            // 1018
    std::vector<std::string> UnitNames;
    std::vector<const CPredefinedWVThemeLegend*> PredefinedChoices;
    int ClassCount = 0;
    int Decimals = 0;
    int Units = 0;
    int LabelFlag = 0;
    int FontIndex = 4; // font size - 4
    int AutomaticFlag = 1;
    int Skip = 0;
    int LineWidth = 1;
    int TargetSize = 35;
    bool DensityEnabled = true; // skip, target and the two radio buttons
    std::string Low = "NA", High = "NA";

    void Open();
    bool ApplyClasses();
    bool ApplyRamp(const CColorRamp* ramp);
    bool ApplyPredefined(const CPredefinedWVThemeLegend* predefined);
    void ChangeDecimals(int decimals);
    void ChangeUnits(int units);

    // The new row's index.
    int InsertRow(int lastSelectedRow);
    int AppendRow();
    bool DeleteRows(const std::vector<int>& selectedRows);
    void SortRows();
    void ColourRamp(const std::vector<int>& rows, uint32_t first, uint32_t last);
    // "&Auto Ramp" (32923) of the relative lengths: start and end from the first and last cells.
    void AutoLengthRamp(const std::vector<int>& rows);
    void LengthRamp(const std::vector<int>& rows, int start, int end);
    // Start and end "&Define Ramp" (32924) opens with.
    std::pair<int, int> LengthRampDefaults(const std::vector<int>& rows) const;

    bool CheckAscending() const;
    const CPredefinedWVThemeLegend* SaveAs(const std::string& name);
    // False when the check fails (the dialog stays).
    bool Ok();

private:
    void FillRange();
    void SetHeaders();

    CWindVectorTheme& theme;
    CWVLegendData& legend;
    PredefinedWVLegendList* predefined;
};
