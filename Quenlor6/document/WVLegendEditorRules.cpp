/*
 * Holds a wind-vector legend as editable grid text and plain settings, and turns that state back
 * into a legend. Open comes first and fills the state from the theme and the legend. The editing
 * methods then change this state alone, while the legend still supplies the minimum and maximum
 * for new classes. Ok checks the order of the rows and writes the state to the legend; SaveAs puts
 * it into the predefined list instead. Class values live as text in Rows, so conversions parse a
 * cell and format it again.
 */
#include "Quenlor6/document/WVLegendEditorRules.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/LegendRows.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>

using platform::Format;

namespace {

void SayToUser(const std::string& text) {
    platform::GetUi().Message(text);
}

double Number(const std::string& text) {
    return platform::CAtof(text);
}

} // namespace

std::vector<std::string> VectorUnitNames(int kind) {
    std::vector<std::string> names;
    // The kind indexes VectorUnitCodes, so a value outside 0 to 2 gives an empty list. Negative
    // codes in the table are empty slots and add no name.
    if (kind < 0 || kind > 2)
        return names;
    for (int16_t code : VectorUnitCodes[kind])
        if (code >= 0)
            names.emplace_back(UnitNames[code]);
    return names;
}

WVLegendEditorRules::WVLegendEditorRules(CWindVectorTheme& editedTheme, CWVLegendData& editedLegend,
                                         PredefinedWVLegendList* predefinedList)
    : theme(editedTheme), legend(editedLegend), predefined(predefinedList) {}

void WVLegendEditorRules::SetHeaders() {
    // Rows.assign in the callers blanks row 0 as well, so the header is written again after it;
    // the resize covers a grid that has no rows yet.
    if (Rows.empty())
        Rows.resize(1);
    Rows[0] = {"Value", 0, "Relative Length"};
}

void WVLegendEditorRules::Open() {
    // Decimals and Units are set before FillRange and the class rows, which format their numbers
    // with them.
    Decimals = legend.Decimals;
    Units = legend.Units;
    LabelText = "Output Speed";
    UnitsLabel = "Velocity Units:";
    if (theme.Kind == 1) {
        Caption = "Spread Vector Legend";
    } else if (theme.Kind == 2) {
        Caption = "Spot Vector Legend";
        LabelText = "Output Distance";
        UnitsLabel = "Distance Units";
    } else {
        Caption = "Wind Vector Legend";
    }
    UnitNames = VectorUnitNames(theme.Kind);
    PredefinedChoices.clear();
    // The choices are plain pointers to legends owned by the predefined list, limited to the
    // theme's kind; empty entries are passed over.
    if (predefined)
        for (const auto& p : *predefined)
            if (p && p->Kind == theme.Kind)
                PredefinedChoices.push_back(p.get());
    Name = theme.Name;
    ClassCount = legend.GetClassCount();
    FillRange();
    Rows.assign(static_cast<size_t>(legend.GetClassCount()) + 1, WVGridRow());
    SetHeaders();
    for (int32_t i = 0; i < legend.GetClassCount(); ++i) {
        const CWVLegendEntry& entry = legend.GetClass(i);
        Rows[static_cast<size_t>(i) + 1] = {FormatClassValue(entry.GetValue(), Decimals, false),
                                            entry.GetColor(), Format("%d", entry.GetRelativeLength())};
    }
    // A font size of 8 becomes index 4; Ok and SaveAs add the 4 back.
    FontIndex = legend.FontSize - 4;
    LabelFlag = legend.LabelFlag;
    LineWidth = legend.LineWidth;
    AutomaticFlag = legend.AutomaticFlag;
    TargetSize = legend.TargetSize;
    DensityEnabled = theme.Gridded && theme.Kind != 2;
    // Where density does not apply, Skip is 0 here, and Ok then stores that 0 in the legend.
    Skip = DensityEnabled ? legend.Skip : 0;
}

void WVLegendEditorRules::FillRange() {
    // The theme's limits are in unit index 0 and are converted to the chosen unit, so this has to
    // run again after Units or Decimals change.
    Low = FormatClassValue(theme.ConvertUnits(theme.Minimum, 0, Units), Decimals, false);
    High = FormatClassValue(theme.ConvertUnits(theme.Maximum, 0, Units), Decimals, false);
}

bool WVLegendEditorRules::ApplyClasses() {
    const int n = ClassCount;
    // Two classes are the least that work, because the step below divides by n - 1.
    if (n < 2 || n > 100) {
        SayToUser(NeedClassesError);
        return false;
    }
    // The end colours are read before Rows is rebuilt. With fewer than two class rows the ramp
    // runs from black to red, as colours are 0x00BBGGRR.
    uint32_t first = 0, last = 0x0000FF;
    if (Rows.size() >= 3) {
        first = Rows[1].colour;
        last = Rows.back().colour;
    }
    std::vector<uint32_t> colours(static_cast<size_t>(n));
    CWVLegendData::InterpolateColors(first, last, n, colours.data());
    Rows.assign(static_cast<size_t>(n) + 1, WVGridRow());
    SetHeaders();
    // Both limits become classes: a legend from 0 to 20 with 5 classes has a step of 5 and gives
    // 0, 5, 10, 15 and 20, with lengths 1 to 5.
    double step = (legend.GetMax() - legend.GetMin()) / (n - 1);
    // With equal limits the step would be 0 and the values would repeat; a step of 1 turns a flat
    // 3 into 3, 4, 5.
    if (step <= 0)
        step = 1;
    for (int i = 1; i <= n; ++i)
        Rows[static_cast<size_t>(i)] = {FormatClassValue(legend.GetMin() + (i - 1) * step, Decimals, true),
                                        colours[static_cast<size_t>(i - 1)], Format("%d", i)};
    return true;
}

bool WVLegendEditorRules::ApplyRamp(const CColorRamp* ramp) {
    if (!ramp) {
        SayToUser(SelectRampError);
        return false;
    }
    // The ramp is applied to a scratch legend built from the grid, so the edited legend keeps its
    // colours until Ok. The colours come back by position, class 0 to row 1.
    CWVLegendData scratch;
    scratch.Theme = &theme;
    scratch.SetMin(legend.GetMin());
    scratch.SetMax(legend.GetMax());
    for (size_t row = 1; row < Rows.size(); ++row)
        scratch.InsertClass(CWVLegendEntry(static_cast<float>(Number(Rows[row].value)), Rows[row].colour,
                                           platform::CAtoi(Rows[row].length)));
    scratch.ApplyColorRamp(*ramp);
    for (size_t row = 1; row < Rows.size() && static_cast<int32_t>(row - 1) < scratch.GetClassCount(); ++row)
        Rows[row].colour = scratch.GetClass(static_cast<int32_t>(row - 1)).GetColor();
    return true;
}

bool WVLegendEditorRules::ApplyPredefined(const CPredefinedWVThemeLegend* p) {
    if (!p) {
        SayToUser(SelectPredefinedError);
        return false;
    }
    Rows.assign(static_cast<size_t>(p->GetClassCount()) + 1, WVGridRow());
    SetHeaders();
    for (int32_t i = 0; i < p->GetClassCount(); ++i) {
        const CWVLegendEntry& entry = p->GetClass(i);
        Rows[static_cast<size_t>(i) + 1] = {FormatClassValue(entry.GetValue(), p->Decimals, true),
                                            entry.GetColor(), Format("%d", entry.GetRelativeLength())};
    }
    // Font size, skip, line width, automatic flag and target size keep the editor's values.
    // FillRange follows because the range text depends on the new units and decimals.
    Decimals = p->Decimals;
    ClassCount = p->GetClassCount();
    LabelFlag = p->LabelFlag;
    Units = p->Units;
    FillRange();
    return true;
}

void WVLegendEditorRules::ChangeDecimals(int decimals) {
    // Cells are parsed from their text, so digits lost at a lower setting do not come back when
    // the decimals are raised again.
    Decimals = decimals;
    for (size_t row = 2; row < Rows.size(); ++row)
        Rows[row].value = FormatClassValue(Number(Rows[row].value), Decimals, true);
}

void WVLegendEditorRules::ChangeUnits(int units) {
    // The old unit is kept before Units is overwritten, since the conversion of the cells needs
    // both.
    const int previous = Units;
    Units = units;
    if (Name.empty())
        return;
    for (size_t row = 1; row < Rows.size(); ++row)
        Rows[row].value =
            FormatClassValue(theme.ConvertUnits(Number(Rows[row].value), previous, units), Decimals, false);
    FillRange();
}

int WVLegendEditorRules::InsertRow(int lastSelectedRow) {
    // The new row goes in above the selected one: with row 3 selected it becomes row 3 and the old
    // row moves to 4. A selection of row 1, the header or nothing valid appends at the end.
    if (lastSelectedRow > 1 && lastSelectedRow < static_cast<int>(Rows.size())) {
        Rows.insert(Rows.begin() + lastSelectedRow, WVGridRow());
        return lastSelectedRow;
    }
    return AppendRow();
}

int WVLegendEditorRules::AppendRow() {
    Rows.push_back(WVGridRow());
    return static_cast<int>(Rows.size()) - 1;
}

bool WVLegendEditorRules::DeleteRows(const std::vector<int>& selectedRows) {
    return DeleteLegendRows(Rows, selectedRows, 1, DeleteHeaderError);
}

void WVLegendEditorRules::SortRows() {
    SortLegendRows(Rows);
}

void WVLegendEditorRules::ColourRamp(const std::vector<int>& rows, uint32_t first, uint32_t last) {
    const int n = static_cast<int>(rows.size());
    if (n == 0)
        return;
    // Colour i belongs to the i-th selected row in the order given; a header or out-of-range row
    // uses up its colour without being painted.
    std::vector<uint32_t> colours(static_cast<size_t>(std::max(n, 2)));
    CWVLegendData::InterpolateColors(first, last, n, colours.data());
    for (int i = 0; i < n; ++i)
        if (rows[static_cast<size_t>(i)] >= 1 && rows[static_cast<size_t>(i)] < static_cast<int>(Rows.size()))
            Rows[static_cast<size_t>(rows[static_cast<size_t>(i)])].colour = colours[static_cast<size_t>(i)];
}

std::pair<int, int> WVLegendEditorRules::LengthRampDefaults(const std::vector<int>& rows) const {
    const int c = static_cast<int>(rows.size());
    // An empty selection gives the pair 1 and 0, and LengthRamp then has no row to set. Otherwise
    // the first and last selected rows must exist in Rows.
    if (c == 0)
        return {1, c};
    return {platform::CAtoi(Rows[static_cast<size_t>(rows.front())].length),
            platform::CAtoi(Rows[static_cast<size_t>(rows.back())].length)};
}

void WVLegendEditorRules::AutoLengthRamp(const std::vector<int>& rows) {
    const auto [start, end] = LengthRampDefaults(rows);
    LengthRamp(rows, start, end);
}

void WVLegendEditorRules::LengthRamp(const std::vector<int>& rows, int start, int end) {
    const int c = static_cast<int>(rows.size());
    for (int k = 0; k < c; ++k) {
        const int row = rows[static_cast<size_t>(k)];
        if (row < 1 || row >= static_cast<int>(Rows.size()))
            continue;
        // From 1 to 10 over five rows the values are 1, 3.25, 5.5, 7.75 and 10, stored as 1, 3, 5,
        // 7 and 10. The last row takes end directly, which also keeps a single row from dividing
        // by zero.
        const int value =
            k == c - 1 ? end
                       : static_cast<int>(std::trunc(static_cast<double>(end - start) / (c - 1) * k + start));
        Rows[static_cast<size_t>(row)].length = Format("%d", value);
    }
}

bool WVLegendEditorRules::CheckAscending() const {
    return LegendRowsAscending(Rows, 1);
}

const CPredefinedWVThemeLegend* WVLegendEditorRules::SaveAs(const std::string& name) {
    if (!predefined)
        return nullptr;
    auto saved = std::make_unique<CPredefinedWVThemeLegend>();
    saved->Name = name;
    // The limits come from the legend, whereas classes and settings come from the editor as it
    // stands, whether or not Ok has been called.
    saved->SetMin(legend.GetMin());
    saved->SetMax(legend.GetMax());
    saved->Decimals = Decimals;
    saved->LabelFlag = LabelFlag;
    saved->FontSize = FontIndex + 4;
    saved->Skip = Skip;
    saved->LineWidth = LineWidth;
    saved->AutomaticFlag = AutomaticFlag;
    saved->TargetSize = TargetSize;
    saved->Units = Units;
    saved->ClearClasses();
    for (size_t row = 1; row < Rows.size(); ++row)
        saved->InsertClass(CWVLegendEntry(static_cast<float>(Number(Rows[row].value)), Rows[row].colour,
                                          platform::CAtoi(Rows[row].length)));
    // The theme's flags count as well as its Kind, and spot is tested before spread.
    saved->Kind = (theme.SpotFlag || theme.Kind == 2) ? 2 : (theme.SpreadFlag || theme.Kind == 1) ? 1 : 0;
    // The pointer is taken before ownership moves into the list; the object itself stays where it
    // is, so it remains valid for the choices and the caller.
    const CPredefinedWVThemeLegend* result = saved.get();
    predefined->push_back(std::move(saved));
    if (result->Kind == theme.Kind)
        PredefinedChoices.push_back(result);
    return result;
}

bool WVLegendEditorRules::Ok() {
    // The check comes before the first write, so a refused grid leaves the legend untouched.
    if (!CheckAscending())
        return false;
    legend.Decimals = Decimals;
    legend.LabelFlag = LabelFlag;
    legend.FontSize = FontIndex + 4;
    legend.Skip = Skip;
    legend.LineWidth = LineWidth;
    legend.AutomaticFlag = AutomaticFlag;
    legend.TargetSize = TargetSize;
    legend.Units = Units;
    legend.ClearClasses();
    for (size_t row = 1; row < Rows.size(); ++row)
        legend.InsertClass(CWVLegendEntry(static_cast<float>(Number(Rows[row].value)), Rows[row].colour,
                                          platform::CAtoi(Rows[row].length)));
    return true;
}
