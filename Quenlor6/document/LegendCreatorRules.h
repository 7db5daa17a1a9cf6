#pragma once
// The rules of "Create/Modify Legend" apart from its controls: the class grid (row 0 the header,
// row 1 "No Data", then the classes), equal intervals, unique values, units and decimals, ramps,
// predefined legends, row editing, the frequencies, Save As, OK and Cancel. Messages go through
// the Ui seam. The edited legend changes only in its units index until OK.

#include "Quenlor6/document/Preferences.h"
#include "Quenlor6/themes/ColorRamp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTheme;
class CThemeLegendData;
class CQuenlor2WorkArea;

inline constexpr const char* NeedClassesError = "Error: Need anywhere from 2 to 100 classes!";
inline constexpr const char* TooManyCategoriesError =
    "Error: Greater than 100 categiries,\n can not use discrete values!";
inline constexpr const char* SelectRampError = "Select a color ramp.";
inline constexpr const char* SelectPredefinedError = "Select a predefined legend.";
inline constexpr const char* NoRowsSelectedError = "No rows selected.";
inline constexpr const char* DeleteNoDataError = "Can not delete \"No Data\" class.";
inline constexpr const char* AscendingError = "Error: Class values must be in ascending order.";
inline constexpr const char* NothingToCompactText = "No Entries would be removed by compaction";
inline constexpr const char* BlankLegendNameError = "Error: Legend name must not be blank!";

// One grid row: the "Value" text, the colour cell and the "Frequency (Exact Matches)" text.
struct LegendGridRow {
    std::string value;
    uint32_t colour = 0;
    std::string frequency;
};

using PredefinedLegendList = std::vector<std::unique_ptr<CPredefinedThemeLegend>>;
using PredefinedWVLegendList = std::vector<std::unique_ptr<CPredefinedWVThemeLegend>>;
using RampList = std::vector<std::unique_ptr<CColorRamp>>;

// "Enter Legend Name": the trimmed name, or empty after a refusal (the message was shown).
std::string CheckLegendName(const std::string& entered, const PredefinedLegendList& gridLegends);

// "%.<d>f" and "%.<d>f " as the creators print class values.
std::string FormatClassValue(double value, int decimals, bool trailingBlank);

class LegendCreatorRules {
public:
    // theme and legend may be null ("New Theme"); area null for the predefined-legends dialog.
    LegendCreatorRules(CTheme* theme, CThemeLegendData* legend, CQuenlor2WorkArea* area,
                       const RampList* ramps, PredefinedLegendList* predefined);

    // What the controls show.
    std::vector<LegendGridRow> Rows; // Rows[0] is the header
    int Decimals = 0;                // list 1101
    int ClassCount = 0;              // edit 1016
    int UniqueValues = 0;            // radios 1012 / 1013
    int UnitsSelection = 0;          // list 1091, position in the layer type's unit list
    std::string Name;                // 1018
    std::string Low = "NA", High = "NA";
    bool UniqueValuesEnabled = true;
    std::vector<std::string> UnitNames;
    std::vector<const CPredefinedThemeLegend*> PredefinedChoices; // list 1123
    int PredefinedSelection = -1;

    void Open();
    // "Apply" (1023) with ClassCount.
    bool ApplyClasses();
    // Radio 1013; false when refused or without an area.
    bool ApplyUniqueValues();
    // Radio 1012.
    void ContinuousScale() { UniqueValues = 0; }
    // Lists 1091 and 1101.
    void ChangeUnitsOrDecimals(int unitsSelection, int decimals);
    bool ApplyRamp(const CColorRamp* ramp);
    bool ApplyPredefined(const CPredefinedThemeLegend* predefined);

    void AppendRow();
    // A new row at the last selected row when it is above 1, else at the end; its index.
    int InsertRow(int lastSelectedRow);
    // Rows holding a selected cell; false (with the message) when refused.
    bool DeleteRows(const std::vector<int>& selectedRows);
    void SortRows();
    // Class rows from 2 whose count is 0.
    std::vector<int> CompactCandidates() const;
    // Asks and deletes; true when rows went.
    bool Compact();
    // The selected colour rows coloured from the first to the last one's colour.
    void AutoRamp(const std::vector<int>& colourRows, uint32_t first, uint32_t last);

    void UpdateFrequencies();
    bool CheckAscending() const;
    // Save As with a checked name: the new legend, appended to the list and selected.
    const CPredefinedThemeLegend* SaveAs(const std::string& name);
    // False (the dialog stays) without a theme or when the check fails.
    bool Ok();
    void Cancel();

    double DataMinimum() const { return dataMinimum; }
    double DataMaximum() const { return dataMaximum; }
    CThemeLegendData* Legend() const { return legend; }
    CTheme* Theme() const { return theme; }

private:
    double RowValue(size_t row) const;
    void FillRange();
    void SetHeaders();

    CTheme* theme;
    CThemeLegendData* legend;
    CQuenlor2WorkArea* area;
    const RampList* ramps;
    PredefinedLegendList* predefined;
    int16_t initialUnits = 0;
    float dataMinimum = 10000000.0f;
    float dataMaximum = -9999.0f;
};
