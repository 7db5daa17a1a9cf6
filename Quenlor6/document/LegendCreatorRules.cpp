/*
 * Edits a theme's colour legend as a grid of text rows: row 0 is the header, row 1 the "No Data"
 * class, and the value classes start at row 2. Open comes first and fills the grid from the
 * legend; the editing methods then change Rows, usually ending in UpdateFrequencies, which counts
 * the cells of each class again. Row values are in the selected units, and conversion goes through
 * the legend itself, so its units index changes during editing. Its classes are replaced only by
 * Ok, while Cancel puts the units index back.
 */
#include "Quenlor6/document/LegendCreatorRules.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/LegendRows.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeClassCounts.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>

using platform::Format;

namespace {

// Colours keep red in the lowest byte, as COLORREF does, so 0x0000FF is red and not blue.
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0x0000FF;

void Say(const std::string& text) {
    platform::GetUi().Message(text);
}

std::vector<std::string> UnitNamesOf(int layerType) {
    std::vector<std::string> names;
    if (layerType < 0 || layerType >= LayerTypeCount)
        return names;
    // Each layer type's code list ends with a negative number, which is what stops the loop. A
    // type outside the table gives no names.
    for (const int16_t* code = ThemeUnitCodes[layerType]; *code >= 0; ++code)
        names.emplace_back(UnitNames[*code]);
    return names;
}

} // namespace

std::string FormatClassValue(double value, int decimals, bool trailingBlank) {
    // The star takes the number of decimals from the arguments, so it has to come before the
    // value: 3.14159 with 2 decimals gives "3.14", or "3.14 " with the blank.
    return Format(trailingBlank ? "%.*f " : "%.*f", decimals, value);
}

// Trims blanks and tabs, then refuses an empty or taken name. An empty result means refused, and
// the user has already been told why. The comparison is exact, so names that differ only in case
// are both allowed.
std::string CheckLegendName(const std::string& entered, const PredefinedLegendList& gridLegends) {
    const size_t first = entered.find_first_not_of(" \t");
    const std::string name = first == std::string::npos
                                 ? std::string()
                                 : entered.substr(first, entered.find_last_not_of(" \t") + 1 - first);
    if (name.empty()) {
        Say(BlankLegendNameError);
        return {};
    }
    for (const auto& legend : gridLegends)
        if (legend && legend->Name == name) {
            Say(Format("Error: A predefined legend with the name '%s' already exists.", name.c_str()));
            return {};
        }
    return name;
}

LegendCreatorRules::LegendCreatorRules(CTheme* editedTheme, CThemeLegendData* editedLegend,
                                       CQuenlor2WorkArea* analysisArea, const RampList* rampList,
                                       PredefinedLegendList* predefinedList)
    : theme(editedTheme), legend(editedLegend), area(analysisArea), ramps(rampList),
      predefined(predefinedList) {}

// The text in the grid is the only copy of a row's value, so digits dropped by formatting are
// gone: 3.14159 shown with 2 decimals is read back as 3.14. A row past the end reads as 0.
double LegendCreatorRules::RowValue(size_t row) const {
    return row < Rows.size() ? platform::CAtof(Rows[row].value) : 0.0;
}

void LegendCreatorRules::SetHeaders() {
    if (Rows.empty())
        Rows.resize(1);
    Rows[0].value = "Value";
    Rows[0].frequency = "Frequency (Exact Matches)";
}

void LegendCreatorRules::Open() {
    if (legend)
        Decimals = legend->GetDecimals();
    if (area && theme) {
        // The button is refused only where the operation would refuse: 100 values or more.
        size_t distinct = 0;
        for (float v : theme->GetUniqueValuesInRect(area->GetThemeRect(theme)))
            if (v != -9999.0f && v != theme->NoDataValue)
                ++distinct;
        // 99 distinct values leave the button enabled, 100 disable it.
        UniqueValuesEnabled = distinct < 100;
    }
    // The choices are plain pointers into the predefined list, which keeps ownership, so entries
    // must not be removed from it while they are in use. Clearing first lets Open be called again.
    PredefinedChoices.clear();
    if (predefined && theme)
        for (const auto& p : *predefined)
            if (p && p->LayerType == theme->LayerType)
                PredefinedChoices.push_back(p.get());
    if (theme && legend) {
        Name = theme->Name;
        ClassCount = legend->GetClassCount();
        UniqueValues = legend->IsUniqueValues() ? 1 : 0;
        // Kept so that Cancel can undo the units changes made to the live legend.
        initialUnits = legend->GetUnitsIndex();
    } else {
        Name = "New Theme";
        ClassCount = 0;
        initialUnits = 0;
    }
    UnitNames = UnitNamesOf(theme ? theme->LayerType : 10);
    UnitsSelection = initialUnits;

    // One row more than there are classes, for the header: class k is in row k + 1. Without a
    // theme only the header is left.
    Rows.assign(theme ? static_cast<size_t>(legend ? legend->GetClassCount() : 0) + 1 : 1, LegendGridRow());
    SetHeaders();
    if (theme && legend)
        for (int32_t k = 0; k < legend->GetClassCount(); ++k) {
            LegendGridRow& row = Rows[static_cast<size_t>(k) + 1];
            row.value =
                k == 0 ? NoDataClassText : FormatClassValue(legend->GetClass(k).GetValue(), Decimals, false);
            row.colour = legend->GetClass(k).GetColor();
        }
    // This must precede FillRange, because it is the count that widens dataMinimum and dataMaximum
    // to the theme's cells.
    UpdateFrequencies();
    FillRange();
}

void LegendCreatorRules::FillRange() {
    if (!area || !theme || !legend)
        return;
    Low = FormatClassValue(theme->GetDisplayValue(dataMinimum, *legend), Decimals, false);
    High = FormatClassValue(theme->GetDisplayValue(dataMaximum, *legend), Decimals, false);
}

void LegendCreatorRules::UpdateFrequencies() {
    // The row values are in the selected units, so the legend must carry the same units before it
    // is passed to the count with them.
    if (legend)
        legend->SetUnitsIndex(static_cast<int16_t>(UnitsSelection));
    const size_t classes = Rows.size() > 1 ? Rows.size() - 1 : 0;
    std::vector<int64_t> counts(classes, 0), exact(classes, 0);
    if (theme && legend && classes > 0) {
        // Without an area the whole theme is counted. The rectangle's ends are inclusive, hence
        // the minus one.
        const CellRect rect = area ? static_cast<CellRect>(area->GetThemeRect(theme))
                                   : CellRect{0, 0, theme->Columns - 1, theme->Rows - 1};
        std::vector<float> bounds(classes);
        // bounds[i] belongs to row i + 1. Row 1 holds a text and not a number, so the first bound
        // comes from the theme.
        bounds[0] = theme->NoDataValue;
        for (size_t i = 1; i < classes; ++i)
            bounds[i] = static_cast<float>(RowValue(i + 1));
        if (theme->Rows > 0 && theme->Columns > 0) {
            const ThemeClassCounts c = CountThemeClassBounds(*theme, *legend, bounds, rect);
            counts = c.cellCounts;
            exact = c.exactMatches;
            // Leaves out index 0, the "No Data" cells: with no other cells there is no range to
            // read, and the old one stays.
            int64_t valid = 0;
            for (size_t i = 1; i < counts.size(); ++i)
                valid += counts[i];
            if (valid > 0) {
                float lo = 0, hi = 0;
                theme->GetMinMaxInRect(rect, lo, hi);
                // The range only grows; a count over a narrower rectangle doesn't shrink it.
                dataMinimum = std::min(dataMinimum, lo);
                dataMaximum = std::max(dataMaximum, hi);
            }
        }
    }
    // Written as the cell count, then the exact matches in brackets, such as "120 (35)".
    // CompactCandidates parses the leading number, so the order matters. Without theme or legend
    // the rows show "0 (0)".
    for (size_t i = 0; i < classes; ++i)
        Rows[i + 1].frequency =
            Format("%lld (%lld)", static_cast<long long>(counts[i]), static_cast<long long>(exact[i]));
}

bool LegendCreatorRules::ApplyClasses() {
    // The count includes "No Data", so 5 asks for four value classes, and 2 is the least that
    // leaves one.
    const int n = ClassCount;
    if (n < 2 || n > 100) {
        Say(NeedClassesError);
        return false;
    }
    // The colours at the ends of the present grid carry over to the new classes. They must be
    // picked up before Rows is replaced below.
    uint32_t noData = White, first = 0, last = Red;
    if (Rows.size() >= 3) {
        noData = Rows[1].colour;
        first = Rows[2].colour;
        last = Rows.back().colour;
    }
    // Never smaller than two, even when n = 2 asks for a single colour.
    std::vector<uint32_t> colours(static_cast<size_t>(std::max(n - 1, 2)));
    CThemeLegendData::InterpolateColors(first, last, n - 1, colours.data());
    Rows.assign(theme ? static_cast<size_t>(n) + 1 : 1, LegendGridRow());
    SetHeaders();
    if (Rows.size() > 1) {
        Rows[1].value = NoDataClassText;
        Rows[1].colour = noData;
    }
    const double minimum = legend ? legend->GetMin() : 0.0;
    const double maximum = legend ? legend->GetMax() : 0.0;
    // Equal steps from minimum to maximum; the minimum itself gets no row. With a range of 0 to
    // 100 and n = 5 the step is 25 and the rows are 25, 50, 75 and 100.
    double step = (maximum - minimum) / (n - 1);
    // Written as a negation so that NaN is caught too, along with an empty or reversed range.
    if (!(step > 0))
        step = 1;
    for (size_t i = 2; i < Rows.size(); ++i) {
        double v = minimum + static_cast<double>(i - 1) * step;
        // The legend's range is in stored units, so each bound is converted before it goes into
        // the grid.
        if (area && theme && legend)
            v = theme->GetDisplayValue(static_cast<float>(v), *legend);
        Rows[i].value = FormatClassValue(v, Decimals, true);
        Rows[i].colour = colours[i - 2];
    }
    UniqueValues = 0;
    UpdateFrequencies();
    return true;
}

// Gives each distinct value inside the area a class of its own. At 100 values or more it refuses
// before anything in the grid has changed.
bool LegendCreatorRules::ApplyUniqueValues() {
    if (!area || !theme || !legend)
        return false;
    std::vector<float> values;
    for (float v : theme->GetUniqueValuesInRect(area->GetThemeRect(theme)))
        if (v != theme->NoDataValue)
            values.push_back(v);
    if (values.size() >= 100) {
        Say(TooManyCategoriesError);
        return false;
    }
    uint32_t first = 0, last = Red;
    if (Rows.size() >= 3) {
        first = Rows[2].colour;
        last = Rows.back().colour;
    } else if (Rows.size() == 2) {
        last = Rows[1].colour;
    }
    const int n = static_cast<int>(values.size());
    std::vector<uint32_t> colours(static_cast<size_t>(std::max(n, 2)));
    CThemeLegendData::InterpolateColors(first, last, n, colours.data());
    ClassCount = n;
    // Two rows more than there are values: the header and "No Data". Value i therefore sits in row
    // i + 2.
    Rows.assign(static_cast<size_t>(n) + 2, LegendGridRow());
    SetHeaders();
    Rows[1].value = NoDataClassText;
    // The "No Data" colour comes from the layer type's preferences here, whereas ApplyClasses
    // keeps the one in the grid.
    Rows[1].colour = GetDocThemePreference(theme->LayerType).NoDataColor;
    for (int i = 0; i < n; ++i) {
        LegendGridRow& row = Rows[static_cast<size_t>(i) + 2];
        row.value =
            FormatClassValue(theme->GetDisplayValue(values[static_cast<size_t>(i)], *legend), Decimals, true);
        row.colour = colours[static_cast<size_t>(i)];
    }
    UniqueValues = 1;
    UpdateFrequencies();
    return true;
}

// Converts in two passes around the change of units: first to stored values under the old units,
// then back to display values under the new ones. With a single pass 100 metres would become 100
// feet instead of 328. Fewer decimals lose digits for good: 2.75 shown as "3" comes back as
// "3.00".
void LegendCreatorRules::ChangeUnitsOrDecimals(int unitsSelection, int decimals) {
    std::vector<double> stored;
    for (size_t row = 2; row < Rows.size(); ++row) {
        double v = RowValue(row);
        if (area && theme && legend)
            v = theme->GetStoredValue(static_cast<float>(v), *legend);
        stored.push_back(v);
    }
    UnitsSelection = unitsSelection;
    Decimals = decimals;
    if (legend)
        legend->SetUnitsIndex(static_cast<int16_t>(unitsSelection));
    for (size_t row = 2; row < Rows.size(); ++row) {
        double v = stored[row - 2];
        if (area && theme && legend)
            v = theme->GetDisplayValue(static_cast<float>(v), *legend);
        Rows[row].value = FormatClassValue(v, Decimals, true);
    }
    FillRange();
}

bool LegendCreatorRules::ApplyRamp(const CColorRamp* ramp) {
    if (!ramp) {
        Say(SelectRampError);
        return false;
    }
    // The ramp is applied to a temporary legend, so the live one keeps its colours until Ok.
    CThemeLegendData scratch;
    scratch.SetTheme(theme);
    if (legend) {
        scratch.SetUniqueValues(legend->IsUniqueValues());
        scratch.SetMin(legend->GetMin());
        scratch.SetMax(legend->GetMax());
        scratch.SetUnitsIndex(legend->GetUnitsIndex());
    }
    for (size_t row = 1; row < Rows.size(); ++row) {
        // Row 1 becomes class 0 with the no-data value; the others go back to stored units,
        // because that is what the grid's text was converted from.
        double v = row == 1 ? (theme ? theme->NoDataValue : -9999.0f) : RowValue(row);
        if (row > 1 && area && theme)
            v = theme->GetStoredValue(static_cast<float>(v), scratch);
        scratch.InsertClass(CLegendEntry(static_cast<float>(v), Rows[row].colour));
    }
    scratch.ApplyColorRamp(*ramp);
    // Row r is class r - 1. Starting at 2 leaves the "No Data" colour alone, and the class count
    // guards against reading past the temporary legend.
    for (size_t row = 2; row < Rows.size() && static_cast<int32_t>(row - 1) < scratch.GetClassCount(); ++row)
        Rows[row].colour = scratch.GetClass(static_cast<int32_t>(row - 1)).GetColor();
    return true;
}

// Replaces the whole grid with the predefined classes. Their values are taken over unconverted,
// which is right only because the units index is taken over with them.
bool LegendCreatorRules::ApplyPredefined(const CPredefinedThemeLegend* p) {
    if (!p) {
        Say(SelectPredefinedError);
        return false;
    }
    Rows.assign(static_cast<size_t>(p->GetClassCount()) + 1, LegendGridRow());
    SetHeaders();
    for (int32_t k = 0; k < p->GetClassCount(); ++k) {
        LegendGridRow& row = Rows[static_cast<size_t>(k) + 1];
        row.value =
            k == 0 ? NoDataClassText : FormatClassValue(p->GetClass(k).GetValue(), p->GetDecimals(), true);
        row.colour = p->GetClass(k).GetColor();
    }
    Decimals = p->GetDecimals();
    ClassCount = p->GetClassCount();
    // Set before UpdateFrequencies, which passes the selection on to the legend and counts with
    // it.
    UnitsSelection = p->GetUnitsIndex();
    UniqueValues = p->IsUniqueValues() ? 1 : 0;
    UpdateFrequencies();
    FillRange();
    return true;
}

void LegendCreatorRules::AppendRow() {
    Rows.push_back(LegendGridRow());
    UpdateFrequencies();
}

// Inserts above the selected row and returns the new row's index. The header, "No Data" or no
// selection means the end, so those two rows stay in front: with 6 rows, selecting 3 returns 3 and
// selecting 1 returns 6.
int LegendCreatorRules::InsertRow(int lastSelectedRow) {
    int at = static_cast<int>(Rows.size());
    if (lastSelectedRow > 1 && lastSelectedRow < static_cast<int>(Rows.size()))
        at = lastSelectedRow;
    Rows.insert(Rows.begin() + at, LegendGridRow());
    UpdateFrequencies();
    return at;
}

bool LegendCreatorRules::DeleteRows(const std::vector<int>& selectedRows) {
    // Row 1 is the "No Data" class.
    if (!DeleteLegendRows(Rows, selectedRows, 2, DeleteNoDataError))
        return false;
    UpdateFrequencies();
    return true;
}

void LegendCreatorRules::SortRows() {
    // The cells are counted again only when SortLegendRows returns true.
    if (SortLegendRows(Rows))
        UpdateFrequencies();
}

// Finds the value rows whose class holds no cells by parsing the frequency text: "0 (0)" gives 0,
// "120 (35)" gives 120. The texts must be current, and the indices come out in ascending order.
std::vector<int> LegendCreatorRules::CompactCandidates() const {
    std::vector<int> rows;
    for (size_t row = 2; row < Rows.size(); ++row)
        if (platform::CAtoi(Rows[row].frequency) == 0)
            rows.push_back(static_cast<int>(row));
    return rows;
}

bool LegendCreatorRules::Compact() {
    const std::vector<int> rows = CompactCandidates();
    if (rows.empty()) {
        Say(NothingToCompactText);
        return false;
    }
    if (platform::GetUi().Message(Format("%d entries will be removed by compaction. Compact legend?",
                                         static_cast<int>(rows.size())),
                                  "Quenlor6", platform::MsgButtons::YesNo,
                                  platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return false;
    // Erases from the highest index down, so the remaining indices stay right: with rows 3 and 5,
    // removing 3 first would move the other to 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        Rows.erase(Rows.begin() + *it);
    return true;
}

// Spreads the colours over the given rows in the order of the list, not of the grid. A row out of
// range is skipped but still uses up its colour. Row 1 is accepted here, unlike in ApplyRamp.
void LegendCreatorRules::AutoRamp(const std::vector<int>& colourRows, uint32_t first, uint32_t last) {
    const int n = static_cast<int>(colourRows.size());
    if (n == 0)
        return;
    std::vector<uint32_t> colours(static_cast<size_t>(std::max(n, 2)));
    CThemeLegendData::InterpolateColors(first, last, n, colours.data());
    for (int i = 0; i < n; ++i) {
        const int row = colourRows[static_cast<size_t>(i)];
        if (row >= 1 && row < static_cast<int>(Rows.size()))
            Rows[static_cast<size_t>(row)].colour = colours[static_cast<size_t>(i)];
    }
}

bool LegendCreatorRules::CheckAscending() const {
    return LegendRowsAscending(Rows, 2);
}

// Stores the grid as a new predefined legend, leaving the edited one untouched, and selects it.
// The name is taken as given, so it should have passed CheckLegendName.
const CPredefinedThemeLegend* LegendCreatorRules::SaveAs(const std::string& name) {
    if (!predefined)
        return nullptr;
    auto saved = std::make_unique<CPredefinedThemeLegend>();
    saved->Name = name;
    saved->ClearClasses();
    saved->SetUniqueValues(UniqueValues);
    saved->SetUnitsIndex(static_cast<int16_t>(UnitsSelection));
    if (legend) {
        saved->SetMin(legend->GetMin());
        saved->SetMax(legend->GetMax());
    }
    saved->SetDecimals(Decimals);
    saved->LayerType = theme ? theme->LayerType : 10;
    for (size_t row = 1; row < Rows.size(); ++row)
        saved->InsertClass(
            CLegendEntry(row == 1 ? -9999.0f : static_cast<float>(RowValue(row)), Rows[row].colour));
    // Fetched before the move, which leaves saved empty. The list owns the object from then on.
    const CPredefinedThemeLegend* result = saved.get();
    predefined->push_back(std::move(saved));
    PredefinedChoices.push_back(result);
    PredefinedSelection = static_cast<int>(PredefinedChoices.size()) - 1;
    return result;
}

bool LegendCreatorRules::Ok() {
    if (!theme || !legend)
        return false;
    // The last test before the legend is touched, so a refusal keeps its old classes.
    if (!CheckAscending())
        return false;
    legend->SetDecimals(Decimals);
    legend->ClearClasses();
    legend->SetUnitsIndex(static_cast<int16_t>(UnitsSelection));
    // Values go in as the rows show them, in the selected units, which matches how Open reads
    // them. "No Data" is row 1 and is stored as -9999, so it has to be inserted first to be class
    // 0.
    for (size_t row = 1; row < Rows.size(); ++row)
        legend->InsertClass(
            CLegendEntry(row == 1 ? -9999.0f : static_cast<float>(RowValue(row)), Rows[row].colour));
    legend->SetUniqueValues(UniqueValues);
    return true;
}

// The units index is the one thing that editing writes to the live legend before Ok, so it is all
// that has to be restored.
void LegendCreatorRules::Cancel() {
    if (legend)
        legend->SetUnitsIndex(initialUnits);
}
