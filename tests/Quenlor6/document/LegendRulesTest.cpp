// The rules of the legend creator, the wind-vector legend editor and the legend window's layout,
// on a small landscape document.

#include "DocFixtures.h"

#include "Quenlor6/document/LegendCreatorRules.h"
#include "Quenlor6/document/LegendWindowLayout.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WVLegendEditorRules.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The grids built below hold 10 x 12 = 120 cells, and expected counts rest on that product: 120
// cells of the value 7 in one test, 90 No Data cells beside 30 others in another.
constexpr int Rows = 10;
constexpr int Columns = 12;

// Cuts trailing spaces only. For a text of nothing but spaces find_last_not_of gives npos, and
// npos + 1 wraps to 0, so the result is empty rather than an error.
std::string Trim(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Each test gets its own document with a landscape loaded. The members are destroyed in reverse
// order, so the document goes before the host it points to and before the scratch folder holding
// its landscape.
class LegendRules : public ::testing::Test {
protected:
    // The temp folder is set before anything creates a theme. A failed ASSERT here makes gtest
    // skip the test body, so the tests may use area without checking it again.
    void SetUp() override {
        SetThemeTempFolder(folder.Path());
        path = WriteLcpIn(folder, {.rows = Rows, .columns = Columns}, FuelStripesUnderCover);
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        area = doc.ActiveArea;
        ASSERT_NE(area, nullptr);
        // Loading may already have told the host something; clearing its records here leaves a
        // test with only what its own calls add.
        host.hints.clear();
        host.modified = false;
    }
    // The temp folder is set through a free function and would outlast the fixture, so it is reset
    // while the scratch folder still exists.
    void TearDown() override { SetThemeTempFolder(""); }

    // A generic grid over the landscape with one value per cell; its legend in the area.
    CTheme* AddGrid(const std::vector<float>& cells, float noData = -9999.0f) {
        // The theme is handed to the document, and the pointer returned is for the test's use; the
        // tests never delete it.
        auto* theme = new CTheme;
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and do
        // not compile in a function that returns one. The edge passed is 9000 - 10 * 30 = 8700,
        // ten rows of 30 below 9000.
        EXPECT_EQ(theme->CreateFromFloatGrid("Grid", 9000 - Rows * 30, 1000, 30, 30, Rows, Columns, noData,
                                             cells.data(), 0, 10),
                  1);
        doc.AddGridTheme(theme);
        return theme;
    }
    CThemeLegendData* LegendOf(CTheme* theme) { return area->GetThemeLegend(theme); }
    // Class 0 is always the No Data entry, so the first of the values given is class 1. In the
    // creator's rows a header comes first as well, which puts that same value in row 2.
    static void SetClasses(CThemeLegendData& legend, const std::vector<float>& values, int decimals = 0) {
        legend.ClearClasses();
        legend.InsertClass(CLegendEntry(-9999.0f, 0xFFFFFF));
        for (float v : values)
            legend.InsertClass(CLegendEntry(v, 0));
        legend.SetDecimals(decimals);
    }
    // Row 0 is the header and is left out, so the list starts with "No Data". Rows without even a
    // header give an empty list, as the loop starts at 1.
    std::vector<std::string> Values(const LegendCreatorRules& rules) {
        std::vector<std::string> values;
        for (size_t i = 1; i < rules.Rows.size(); ++i)
            values.push_back(rules.Rows[i].value);
        return values;
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string path;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    CQuenlor2WorkArea* area = nullptr;
};

} // namespace

// ClassCount includes the No Data class here: of 2 classes one is left for values, and it must end
// exactly at the maximum, 100.
TEST_F(LegendRules, EqualIntervalsEndAtTheMaximumAndRefuseOutOfRangeCounts) {
    CTheme* theme = AddGrid(std::vector<float>(Rows * Columns, 50.0f));
    CThemeLegendData* legend = LegendOf(theme);
    // The range is set by hand, so the expected classes do not depend on the cells, which all hold
    // 50.
    legend->SetMin(0);
    legend->SetMax(100);
    legend->SetDecimals(0);
    LegendCreatorRules rules(theme, legend, area, nullptr, nullptr);
    rules.Open();
    EXPECT_EQ(rules.Name, "Grid");

    rules.ClassCount = 2;
    ASSERT_TRUE(rules.ApplyClasses());
    EXPECT_EQ(Values(rules), (std::vector<std::string>{"No Data", "100 "}));
    EXPECT_EQ(rules.UniqueValues, 0);
    const auto before = Values(rules);
    // A count of 1 would leave no class beside No Data, and 101 is too many. A refused count must
    // post its message and leave the rows of the last accepted count standing.
    for (int refused : {1, 101}) {
        rules.ClassCount = refused;
        EXPECT_FALSE(rules.ApplyClasses());
        EXPECT_EQ(Values(rules), before);
    }
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{NeedClassesError, NeedClassesError}));

    // Minimum = maximum: a step of 1.
    legend->SetMin(5);
    legend->SetMax(5);
    rules.ClassCount = 4;
    ASSERT_TRUE(rules.ApplyClasses());
    // Of 4 classes three carry values: 5 + 1, 5 + 2 and 5 + 3. Without the fixed step the three
    // would all read 5.
    EXPECT_EQ(Values(rules), (std::vector<std::string>{"No Data", "6 ", "7 ", "8 "}));
}

// The limit is tested on both sides with the same cells: 99 different values pass, and changing
// one No Data cell to a hundredth value makes the next grid fail. No Data is not counted as a
// value.
TEST_F(LegendRules, UniqueValuesTakeNinetyNineValuesAndRefuseAHundred) {
    std::vector<float> cells(Rows * Columns, -9999.0f);
    // Cells 0 to 98 take the values 1 to 99, one cell each; the remaining 21 keep -9999.
    for (int i = 0; i < 99; ++i)
        cells[static_cast<size_t>(i)] = static_cast<float>(i + 1);
    CTheme* theme = AddGrid(cells);
    LegendCreatorRules rules(theme, LegendOf(theme), area, nullptr, nullptr);
    rules.Open();
    EXPECT_TRUE(rules.UniqueValuesEnabled);
    ASSERT_TRUE(rules.ApplyUniqueValues());
    // ClassCount becomes the number of values, 99, while the rows number 101: the header, No Data
    // and the 99 values. Value 1 is therefore in row 2 and value 99 in row 100.
    EXPECT_EQ(rules.ClassCount, 99);
    ASSERT_EQ(rules.Rows.size(), 101u);
    EXPECT_EQ(rules.Rows[2].value, "1 ");
    EXPECT_EQ(rules.Rows[100].value, "99 ");
    EXPECT_EQ(rules.Rows[2].frequency, "1 (1)");
    EXPECT_EQ(rules.UniqueValues, 1);

    cells[99] = 100.0f;
    CTheme* more = AddGrid(cells);
    LegendCreatorRules refused(more, LegendOf(more), area, nullptr, nullptr);
    refused.Open();
    EXPECT_FALSE(refused.UniqueValuesEnabled);
    // The flag checked above only tells the dialog what to offer. The call has to refuse by itself
    // too, and without touching the rows.
    const size_t rowsBefore = refused.Rows.size();
    EXPECT_FALSE(refused.ApplyUniqueValues());
    EXPECT_EQ(refused.Rows.size(), rowsBefore);
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error: Greater than 100 categiries,\n can not use discrete values!"});
}

// The units index goes into the legend at once, as the check after the first change shows, but the
// classes wait for OK. Cancel therefore has an index to put back and no classes.
TEST_F(LegendRules, UnitsRoundTripAndCancelRestoresTheUnits) {
    CTheme* elevation = doc.LandscapeThemes[0];
    ASSERT_NE(elevation, nullptr);
    CThemeLegendData* legend = LegendOf(elevation);
    SetClasses(*legend, {100, 200}, 2);
    legend->SetUnitsIndex(0);
    LegendCreatorRules rules(elevation, legend, area, nullptr, nullptr);
    rules.Open();
    EXPECT_EQ(rules.UnitNames, (std::vector<std::string>{"Meters", "Feet"}));
    const auto first = Values(rules);
    EXPECT_EQ(first, (std::vector<std::string>{"No Data", "100.00", "200.00"}));
    // 100 m is 328.084 ft and 200 m is 656.168 ft, shown with two decimals as 328.08 and 656.16 in
    // the expected rows.
    rules.ChangeUnitsOrDecimals(1, 2);
    EXPECT_EQ(Values(rules), (std::vector<std::string>{"No Data", "328.08 ", "656.16 "}));
    EXPECT_EQ(legend->GetUnitsIndex(), 1);
    // Going back works within two decimals even from the rounded texts: 328.08 ft is 99.9988 m,
    // which prints as 100.00 again.
    rules.ChangeUnitsOrDecimals(0, 2);
    const auto back = Values(rules);
    // Rows rewritten by a units change end in a space that the rows first read from the legend do
    // not have, so the texts are trimmed before they are compared.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Trim(back[i]), first[i]);
    rules.ChangeUnitsOrDecimals(1, 2);
    rules.Cancel();
    EXPECT_EQ(legend->GetUnitsIndex(), 0);
    EXPECT_FLOAT_EQ(legend->GetClass(1).GetValue(), 100.0f); // classes untouched until OK
}

// The rows start as header, No Data, 5 and 10, at indexes 0 to 3. The steps build on each other,
// so a change to one shifts the row numbers and texts expected by the later ones.
TEST_F(LegendRules, RowEditingAscendingCheckAndOk) {
    std::vector<float> cells(Rows * Columns, 7.0f);
    CTheme* theme = AddGrid(cells);
    CThemeLegendData* legend = LegendOf(theme);
    SetClasses(*legend, {5, 10});
    LegendCreatorRules rules(theme, legend, area, nullptr, nullptr);
    rules.Open();

    // DeleteRows takes row indexes. Both an empty selection and row 1, the No Data class, are
    // refused with a message, and the four rows stay.
    EXPECT_FALSE(rules.DeleteRows({}));
    EXPECT_FALSE(rules.DeleteRows({1}));
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"No rows selected.", "Can not delete \"No Data\" class."}));
    EXPECT_EQ(rules.Rows.size(), 4u);

    // Append gives an empty class (reads 0) that no cell falls in; Compact removes it.
    rules.AppendRow();
    ASSERT_EQ(rules.Rows.size(), 5u);
    EXPECT_EQ(rules.Rows[4].frequency, "0 (0)");
    // A class takes the cells above the value before it, up to its own. All 120 cells hold 7, so
    // they fall in the class ending at 10; none equals 10, hence the 0 in brackets.
    EXPECT_EQ(rules.Rows[3].frequency, "120 (0)");
    // Row 2 (the value 5) and the appended row 4 hold no cells. No Data holds none either in this
    // grid, yet it is not a candidate.
    EXPECT_EQ(rules.CompactCandidates(), (std::vector<int>{2, 4}));
    ui->Clear();
    // The answer is queued before the call, since Compact asks its question and reads the reply
    // within the same call.
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    EXPECT_TRUE(rules.Compact());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"2 entries will be removed by compaction. Compact legend?"});
    EXPECT_EQ(Values(rules), (std::vector<std::string>{"No Data", "10"}));

    // Equal values pass; a smaller one after a larger one fails.
    rules.Rows.push_back({"10", 0x00FF00, ""});
    EXPECT_TRUE(rules.CheckAscending());
    rules.Rows.push_back({"3", 0x0000FF, ""});
    ui->Clear();
    // Ok runs the ascending check first. With 3 after 10 it fails, and the rows stay open for
    // sorting.
    EXPECT_FALSE(rules.Ok());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{AscendingError});
    // The sort goes by number, as text order would put "10" before "3". No Data keeps the first
    // place, and the two equal rows both survive, which gives four classes after Ok.
    rules.SortRows();
    EXPECT_EQ(Values(rules), (std::vector<std::string>{"No Data", "3", "10", "10"}));
    rules.UnitsSelection = 0;
    ASSERT_TRUE(rules.Ok());
    ASSERT_EQ(legend->GetClassCount(), 4);
    EXPECT_EQ(legend->GetClass(0).GetValue(), -9999.0f);
    // This colour came in with the row "3", which was added last; finding it in class 1 shows that
    // a colour moves with its row in the sort.
    EXPECT_EQ(legend->GetClass(1).GetColor(), 0x0000FFu);
}

// The grid's No Data value, 255, lies above all class values. Treated as an ordinary upper bound,
// it would let the No Data class take the cells of 1, 2 and 3 as well.
TEST_F(LegendRules, APositiveNoDataValueTakesOnlyItsOwnCells) {
    std::vector<float> cells(Rows * Columns, 255.0f);
    // The first 30 cells run 1, 2, 3, 1, 2, 3 and so on, ten of each; the other 90 stay at 255.
    for (int i = 0; i < 30; ++i)
        cells[static_cast<size_t>(i)] = static_cast<float>(1 + i % 3);
    CTheme* theme = AddGrid(cells, 255.0f);
    CThemeLegendData* legend = LegendOf(theme);
    SetClasses(*legend, {1, 2, 3});
    LegendCreatorRules rules(theme, legend, area, nullptr, nullptr);
    rules.Open();
    ASSERT_EQ(rules.Rows.size(), 5u);
    // Class 0 of the legend holds -9999, not 255, so the 90 cells can only have been counted by
    // the grid's own No Data value.
    EXPECT_EQ(rules.Rows[1].frequency, "90 (90)");
    EXPECT_EQ(rules.Rows[2].frequency, "10 (10)");
    EXPECT_EQ(rules.Rows[3].frequency, "10 (10)");
    EXPECT_EQ(rules.Rows[4].frequency, "10 (10)");
    // The lowest and highest values leave No Data out; otherwise High would read 255.
    EXPECT_EQ(rules.Low, "1");
    EXPECT_EQ(rules.High, "3");
}

TEST_F(LegendRules, RampsPredefinedLegendsAndSaveAs) {
    CTheme* theme = AddGrid(std::vector<float>(Rows * Columns, 1.0f));
    CThemeLegendData* legend = LegendOf(theme);
    SetClasses(*legend, {1, 2, 3});
    PredefinedLegendList predefined;
    auto other = std::make_unique<CPredefinedThemeLegend>();
    other->LayerType = 0;
    other->Name = "Elevation only";
    predefined.push_back(std::move(other));
    LegendCreatorRules rules(theme, legend, area, nullptr, &predefined);
    rules.Open();
    EXPECT_TRUE(rules.PredefinedChoices.empty()); // another layer type is not offered

    EXPECT_FALSE(rules.ApplyRamp(nullptr));
    CColorRamp ramp;
    const uint32_t keys[] = {0x000000, 0xFFFFFF};
    // With two keys and three value classes, the first class takes the first key and the last
    // class the second. The class between them is left unchecked.
    ramp.SetColors(2, keys);
    ASSERT_TRUE(rules.ApplyRamp(&ramp));
    EXPECT_EQ(rules.Rows[1].colour, 0xFFFFFFu); // "No Data" keeps its colour
    EXPECT_EQ(rules.Rows[2].colour, 0x000000u);
    EXPECT_EQ(rules.Rows[4].colour, 0xFFFFFFu);

    EXPECT_FALSE(rules.ApplyPredefined(nullptr));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{SelectRampError, SelectPredefinedError}));
    EXPECT_EQ(CheckLegendName("  ", predefined), "");
    // The name check looks at the whole list: this name is refused although its legend belongs to
    // another layer type and is not offered for the grid. An accepted name comes back without its
    // outer spaces.
    EXPECT_EQ(CheckLegendName("Elevation only", predefined), "");
    EXPECT_EQ(ui->Messages().back(),
              "Error: A predefined legend with the name 'Elevation only' already exists.");
    const std::string name = CheckLegendName(" Mine ", predefined);
    ASSERT_EQ(name, "Mine");
    const CPredefinedThemeLegend* saved = rules.SaveAs(name);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(predefined.size(), 2u);
    EXPECT_EQ(saved->LayerType, 10);
    EXPECT_EQ(saved->GetClassCount(), 4);
    // The new legend is the second in the list but gets selection 0, because the selection counts
    // only the legends offered for this theme.
    EXPECT_EQ(rules.PredefinedSelection, 0);

    // The legend is cut down to one value first, so the 1, 2, 3 seen later can only come from the
    // saved legend.
    SetClasses(*legend, {1});
    LegendCreatorRules again(theme, legend, area, nullptr, &predefined);
    again.Open();
    ASSERT_EQ(again.PredefinedChoices.size(), 1u);
    ASSERT_TRUE(again.ApplyPredefined(again.PredefinedChoices[0]));
    EXPECT_EQ(Values(again), (std::vector<std::string>{"No Data", "1 ", "2 ", "3 "}));
    // After a predefined legend ClassCount includes No Data: 1 + 3 = 4.
    EXPECT_EQ(again.ClassCount, 4);
}

// Wind-vector legend editor -----------------------------------------------------------------

namespace {

// The legend points to the theme beside it, so a copied fixture would still point into the
// original. The theme is declared first and thus outlives the legend.
struct WindFixture {
    CWindVectorTheme theme;
    CWVLegendData legend;
    WindFixture() {
        theme.Name = "Winds";
        theme.Gridded = true;
        legend.Theme = &theme;
    }
    // Row 0 is the header here too, but no No Data row follows it, so the list starts with the
    // first wind class.
    std::vector<std::string> Values(const WVLegendEditorRules& rules) const {
        std::vector<std::string> values;
        for (size_t i = 1; i < rules.Rows.size(); ++i)
            values.push_back(rules.Rows[i].value);
        return values;
    }
};

} // namespace

TEST(WVLegendEditor, ApplyClassesOverTheRange) {
    platform::ScopedRecordingUi ui;
    WindFixture f;
    f.legend.SetMin(0);
    f.legend.SetMax(20);
    WVLegendEditorRules rules(f.theme, f.legend, nullptr);
    rules.Open();
    EXPECT_EQ(rules.Caption, "Wind Vector Legend");
    rules.Decimals = 2;
    rules.ClassCount = 5;
    ASSERT_TRUE(rules.ApplyClasses());
    // All 5 classes carry values, so the first sits at the minimum and the step is 20 / (5 - 1) =
    // 5. The legend creator differs in spending one class on No Data.
    EXPECT_EQ(f.Values(rules), (std::vector<std::string>{"0.00 ", "5.00 ", "10.00 ", "15.00 ", "20.00 "}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(rules.Rows[static_cast<size_t>(i)].length, std::to_string(i));
    f.legend.SetMax(0);
    ASSERT_TRUE(rules.ApplyClasses());
    // With minimum and maximum both 0 the step falls back to 1, counted from the minimum itself.
    EXPECT_EQ(f.Values(rules), (std::vector<std::string>{"0.00 ", "1.00 ", "2.00 ", "3.00 ", "4.00 "}));
    for (int refused : {1, 101}) {
        rules.ClassCount = refused;
        EXPECT_FALSE(rules.ApplyClasses());
    }
    EXPECT_EQ(ui->Messages().size(), 2u);
}

TEST(WVLegendEditor, UnitsRampsAscendingCheckAndBlankRows) {
    platform::ScopedRecordingUi ui;
    WindFixture f;
    f.legend.Decimals = 2;
    f.legend.InsertClass(CWVLegendEntry(10.0f, 0, 1));
    WVLegendEditorRules rules(f.theme, f.legend, nullptr);
    rules.Open();
    EXPECT_EQ(rules.UnitNames, (std::vector<std::string>{"mph", "km/h", "m/sec", "ft/min"}));
    rules.ChangeUnits(1);
    // 10 mph is 16.09 km/h at two decimals.
    EXPECT_EQ(f.Values(rules), std::vector<std::string>{"16.09"});

    rules.Rows = {rules.Rows[0], {"0", 0, "2"}, {"1", 0, "7"}, {"2", 0, "1"}, {"3", 0, "11"}};
    // The ramp keeps the lengths of the first and last rows and replaces those between: from 2 to
    // 11 over three steps is 3 a step, so 7 and 1 become 5 and 8.
    rules.AutoLengthRamp({1, 2, 3, 4});
    std::vector<std::string> lengths;
    for (size_t i = 1; i < rules.Rows.size(); ++i)
        lengths.push_back(rules.Rows[i].length);
    EXPECT_EQ(lengths, (std::vector<std::string>{"2", "5", "8", "11"}));

    rules.Rows = {rules.Rows[0], {"0", 0, "1"}, {"10", 0, "2"}, {"5", 0, "3"}};
    EXPECT_FALSE(rules.Ok());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{AscendingError});
    rules.Rows = {rules.Rows[0], {"0", 0, "1"}, {"5", 0, "2"}, {"5", 0, "3"}};
    EXPECT_TRUE(rules.Ok());

    // The header among the selected rows refuses the whole call, although row 1 alone could go.
    EXPECT_FALSE(rules.DeleteRows({0, 1}));
    EXPECT_EQ(ui->Messages().back(), "Can not delete header.");
    rules.Rows = {rules.Rows[0], {"", 0, ""}};
    // Blank cells are read as 0, so an empty row passes Ok and becomes a class of value 0 and
    // length 0. The units chosen earlier stay with the legend.
    ASSERT_TRUE(rules.Ok());
    ASSERT_EQ(f.legend.GetClassCount(), 1);
    EXPECT_EQ(f.legend.GetClass(0).GetValue(), 0.0f);
    EXPECT_EQ(f.legend.GetClass(0).GetRelativeLength(), 0);
    EXPECT_EQ(f.legend.Units, 1);
}

// The fixture marks its theme as gridded, yet Kind 2 still switches the density off and shows its
// skip as 0, whatever the legend holds.
TEST(WVLegendEditor, SpotAndPointThemesGreyTheDensity) {
    WindFixture f;
    f.theme.Kind = 2;
    f.legend.Skip = 4;
    WVLegendEditorRules rules(f.theme, f.legend, nullptr);
    rules.Open();
    EXPECT_EQ(rules.Caption, "Spot Vector Legend");
    EXPECT_EQ(rules.LabelText, "Output Distance");
    EXPECT_EQ(rules.UnitsLabel, "Distance Units");
    EXPECT_FALSE(rules.DensityEnabled);
    EXPECT_EQ(rules.Skip, 0);
}

// Legend window layout ----------------------------------------------------------------------

namespace {

// A fixed size per character makes the layout independent of installed fonts: 20 characters are
// 140 wide. The second argument has no effect here.
LegendTextSize Measure(const std::string& text, bool) {
    return {static_cast<int>(text.size()) * 7, 13};
}

const LegendBox Title{3, 3, 183, 26};
constexpr int UnitsBottom = 50;

} // namespace

TEST_F(LegendRules, LayoutOfClassesOverlaysAndWindColumns) {
    CTheme* theme = AddGrid(std::vector<float>(Rows * Columns, 1.0f));
    doc.SetVisibleTheme(theme);
    CThemeLegendData* legend = LegendOf(theme);
    legend->ClearClasses();
    legend->InsertClass(CLegendEntry(-9999.0f, 0xFFFFFF));
    LegendWindowLayout only = ComputeLegendLayout(doc, Title, UnitsBottom, Measure);
    ASSERT_TRUE(only.hasLegend);
    ASSERT_EQ(only.classes.size(), 1u);
    EXPECT_EQ(only.rowHeight, 15);
    // The classes start at UnitsBottom, so a single row gives 50 + 15 + 3 = 68.
    EXPECT_EQ(only.contentHeight, UnitsBottom + only.rowHeight + 3);

    // Three visible vector themes, a hidden one among them, and a contour.
    const char* names[] = {"Roads", "Hidden", "Streams", "Lakes"};
    for (int i = 0; i < 4; ++i) {
        auto* vector = new CVectorTheme;
        // A theme goes into both the document's list and the drawing order, as the layout takes
        // its overlays in drawing order.
        vector->Name = names[i];
        vector->ShapeType = i == 3 ? 5 : 3;
        vector->Visible = i == 1 ? 0 : 1;
        doc.VectorThemes.push_back(vector);
        doc.DrawOrder.push_back(new CVectorThemeItem{vector, nullptr, nullptr});
    }
    for (float interval : {10.0f, 0.25f}) {
        auto* contour = new CContourTheme;
        contour->Interval = interval;
        // Comparing floats with == holds here, since 10 comes straight from the list. The contour
        // of 0.25 stays hidden.
        contour->Visible = interval == 10.0f ? 1 : 0;
        doc.ContourThemes.push_back(contour);
        doc.DrawOrder.push_back(new CVectorThemeItem{nullptr, contour, nullptr});
    }
    EXPECT_EQ(ContourIntervalText(10, 0), "10 Meters");
    EXPECT_EQ(ContourIntervalText(0.25, 1), "0.25 Feet");
    EXPECT_EQ(ContourIntervalText(2.5, 0), "2.5 Meters");

    // Wind vectors of 12 and 5 classes.
    for (int classes : {12, 5}) {
        auto* wind = new CWindVectorTheme;
        wind->Visible = true;
        doc.WindVectorThemes.push_back(wind);
        CWVLegendData* wv = doc.CreateWindVectorLegend(wind);
        ASSERT_NE(wv, nullptr);
        // Whatever classes a new legend starts with are dropped, so the columns have exactly 12
        // and 5 rows.
        wv->ClearClasses();
        for (int i = 0; i < classes; ++i)
            wv->InsertClass(CWVLegendEntry(static_cast<float>(i), 0, 1));
    }

    const LegendWindowLayout layout = ComputeLegendLayout(doc, Title, UnitsBottom, Measure);
    ASSERT_EQ(layout.overlays.size(), 4u);
    std::vector<int> ids;
    for (const LegendOverlayEntry& entry : layout.overlays)
        ids.push_back(entry.id);
    // Ids are given to visible overlays without gaps. Hidden themes use none up, so Streams has
    // 1025 although it is third in the drawing order.
    EXPECT_EQ(ids, (std::vector<int>{1024, 1025, 1026, 1027}));
    EXPECT_EQ(layout.overlays[1].name, "Streams");
    EXPECT_EQ(layout.overlays[2].kind, 5);
    ASSERT_NE(layout.overlays[3].contour, nullptr);
    EXPECT_EQ(layout.overlays[3].intervalText, "10 Meters");

    ASSERT_EQ(layout.windColumns.size(), 2u);
    EXPECT_EQ(layout.windColumns[0].id, 1124);
    EXPECT_EQ(layout.windColumns[1].id, 1125);
    EXPECT_EQ(layout.windColumns[1].button.left - layout.windColumns[0].button.left, 165);
    // The longer column sets the height: 26 + 3 + 12 rows of 15 + 1 = 221. The last text box ends
    // one above that.
    const int windBottom = Title.bottom + 3 + 12 * (layout.rowHeight + 1);
    EXPECT_EQ(layout.windColumns[0].rows.back().textBox.bottom + 1, windBottom);
    EXPECT_GE(layout.contentHeight, windBottom);
    EXPECT_EQ(layout.contentWidth, layout.windColumns[1].button.left + 165);

    const LegendPictureLayout picture = ComputeLegendPicture(doc, Title.Height(), Measure);
    ASSERT_TRUE(picture.valid);
    EXPECT_EQ(picture.width, 2 * picture.columnWidth + 4);
    EXPECT_EQ(picture.overlays.size(), 4u);
}

// Changing units in the legend window converts the classes at once, unlike the creator, which
// waits for OK. The map would look the same, so no redraw hint may go out.
TEST_F(LegendRules, AUnitsChangeLeavesTheMapAndTheModifiedFlag) {
    CTheme* elevation = doc.LandscapeThemes[0];
    doc.SetVisibleTheme(elevation);
    CThemeLegendData* legend = doc.GetVisibleThemeLegend();
    ASSERT_NE(legend, nullptr);
    SetClasses(*legend, {100, 200}, 2);
    legend->SetUnitsIndex(0);
    // Cleared again, so that nothing SetVisibleTheme told the host is counted against the units
    // change.
    host.hints.clear();
    host.modified = false;
    ASSERT_TRUE(ChangeLegendUnits(doc, 1));
    EXPECT_NEAR(legend->GetClass(1).GetValue(), 328.08, 0.01);
    EXPECT_EQ(legend->GetUnitsIndex(), 1);
    EXPECT_TRUE(host.hints.empty());
    EXPECT_FALSE(host.modified);
    const LegendWindowLayout layout = ComputeLegendLayout(doc, Title, UnitsBottom, Measure);
    EXPECT_EQ(layout.unitsSelection, 1);
    // The window's classes have no header row, so index 1 is the first value after No Data.
    EXPECT_EQ(layout.classes[1].text, "328.08 ");
}

// Legends of codes name their classes in the window and in the picture, and are as wide as the
// longest name; a legend of measures keeps bare values.
TEST_F(LegendRules, CrownFireActivityAndFuelModelClassesCarryTheirNames) {
    CTheme* crown = AddGrid(std::vector<float>(Rows * Columns, 2.0f));
    crown->LayerType = 15;
    doc.SetVisibleTheme(crown);
    CThemeLegendData* legend = LegendOf(crown);
    SetClasses(*legend, {0, 1, 2, 3}, 0);
    // The names depend on the unique-values flag as well as on the layer type; clearing the flag
    // at the end of this test brings back the bare "101 ".
    legend->SetUniqueValues(1);
    const LegendWindowLayout layout = ComputeLegendLayout(doc, Title, UnitsBottom, Measure);
    ASSERT_EQ(layout.classes.size(), 5u);
    const std::vector<std::string> expected = {"No Data", "0 Unburned", "1 Surface Fire",
                                               "2 Passive Crown Fire", "3 Active Crown Fire"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(layout.classes[i].text, expected[i]);
    // The longest text has 20 characters, so the column must be at least 140 wide.
    EXPECT_GE(layout.valueWidth, Measure("2 Passive Crown Fire", false).width);
    const LegendPictureLayout picture = ComputeLegendPicture(doc, Title.Height(), Measure);
    ASSERT_EQ(picture.classes.size(), 5u);
    EXPECT_EQ(picture.classes[3].first, "2 Passive Crown Fire");

    // The same theme and legend are turned into fuel models; the layout reads the layer type
    // afresh on each call.
    crown->LayerType = 3;
    SetClasses(*legend, {1, 101, 165}, 0);
    legend->SetUniqueValues(1);
    const LegendWindowLayout fuels = ComputeLegendLayout(doc, Title, UnitsBottom, Measure);
    ASSERT_EQ(fuels.classes.size(), 4u);
    EXPECT_EQ(fuels.classes[1].text, "1 FM1");
    EXPECT_EQ(fuels.classes[2].text, "101 GR1");
    EXPECT_EQ(fuels.classes[3].text, "165 TU5");

    legend->SetUniqueValues(0);
    EXPECT_EQ(ComputeLegendLayout(doc, Title, UnitsBottom, Measure).classes[2].text, "101 ");
}
