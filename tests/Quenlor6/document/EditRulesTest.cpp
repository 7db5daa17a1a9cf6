/*
 * Checks rules that edit landscape layers: which cells a rule selects, what value it writes, and
 * how that value is limited. The fixture loads a small crown stand, and its helpers build constant
 * and expression rules that are then tested or applied through the document. Testing counts the
 * matching cells, while applying also writes them and sets the landscape's modified flag. Later
 * tests cover copying and freeing rule lists, clause geometry, descriptions and number parsing
 * without applying a rule.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

// 8 bands, 4 x 3 cells: fuel model 101 in column 0, else 102; stand height 200, base height 50,
// bulk density 10, canopy cover 40.
class RuleDocument : public ::testing::Test {
protected:
    // Three rows of four columns give 12 cells, the count expected when a rule has no filter.
    // Elevations are 1500, 1600 and 1700 from the top row down.
    void SetUp() override {
        const std::string path =
            WriteLcpIn(folder, {.bands = 8, .rows = 3, .columns = 4}, CrownStand, "crown.lcp");
        ASSERT_EQ(doc.OpenLandscape(path), 1);
    }
    static LcpRule Constant(int layer, const std::string& value) {
        LcpRule rule;
        rule.TargetLayer = layer;
        rule.ConstantValue = value;
        return rule;
    }
    static LcpRule Expression(int layer, int source, const std::string& op, const std::string& value) {
        LcpRule rule;
        // A rule is a constant rule by default, so this flag must be cleared or the expression
        // fields would not be used.
        rule.Constant = false;
        rule.TargetLayer = layer;
        rule.ExpressionLayer = source;
        rule.ExpressionOperator = op;
        rule.ExpressionValue = value;
        return rule;
    }
    float Cell(int layer, int row, int column) {
        // GetCellValue takes the column first, the reverse of this helper's parameters.
        return doc.LandscapeThemes[layer]->GetCellValue(column, row);
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    CQNL4Doc doc;
};

} // namespace

TEST_F(RuleDocument, FuelModelConstantsAreClamped) {
    LcpRule high = Constant(3, "300");
    EXPECT_EQ(doc.TestLandscapeEditRule(&high), 12); // no filter, no clauses: every cell
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&high), 12);
    EXPECT_EQ(Cell(3, 2, 3), 256.0f);
    EXPECT_TRUE(doc.LandscapeModified);
    LcpRule low = Constant(3, "0");
    // The filter matches all 12 cells only because the rule before it stored the clamped 256
    // everywhere. The 0 written here is then raised to 1, the lower limit.
    low.FuelFilter = {256};
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&low), 12);
    EXPECT_EQ(Cell(3, 0, 0), 1.0f);
}

TEST_F(RuleDocument, ExpressionsScaleAndRespectCrownLimits) {
    LcpRule taller = Expression(5, 5, "*", "1.5");
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&taller), 12);
    EXPECT_EQ(Cell(5, 1, 1), 300.0f); // 20 m * 1.5 = 30 m, stored in tenths

    // Base height above 90 % of the stand height stores 90 % of it.
    LcpRule base = Constant(6, "40");
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&base), 12);
    EXPECT_EQ(Cell(6, 0, 0), 270.0f);

    // Stand height below 1.1 times the base height is raised to it.
    LcpRule shorter = Constant(5, "1");
    doc.ApplyLandscapeEditRule(&shorter);
    EXPECT_FLOAT_EQ(Cell(5, 0, 0), 297.0f);

    LcpRule density = Expression(7, 7, "+", "5");
    doc.ApplyLandscapeEditRule(&density);
    EXPECT_FLOAT_EQ(Cell(7, 0, 0), 60.0f); // capped at 0.6 kg/m^3
    // 40 - 50 would be negative, so the cover stops at 0.
    LcpRule cover = Expression(4, 4, "-", "50");
    doc.ApplyLandscapeEditRule(&cover);
    EXPECT_EQ(Cell(4, 0, 0), 0.0f);
    LcpRule same = Expression(4, 0, "?", "3");
    doc.ApplyLandscapeEditRule(&same);
    EXPECT_EQ(Cell(4, 0, 0), 100.0f); // elevation unchanged by the unknown operator, capped at 100
}

TEST_F(RuleDocument, FilterAndClausesSelectCells) {
    LcpRule rule = Constant(4, "70");
    rule.FuelFilter = {101};
    auto clause = std::make_unique<LcpRuleClause>();
    clause->RasterRef.Theme = doc.LandscapeThemes[0];
    clause->RasterRef.Title = "Elevation";
    clause->Minimum = "1600";
    rule.Clauses.push_back(std::move(clause));
    // The minimum is inclusive: row 1 has exactly 1600 and counts. Filter and clause must both
    // hold, so cell (1, 1) with fuel model 102 keeps its cover of 40.
    EXPECT_EQ(doc.TestLandscapeEditRule(&rule), 2); // column 0, rows 1 and 2
    EXPECT_FALSE(doc.LandscapeModified);
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&rule), 2);
    EXPECT_EQ(Cell(4, 0, 0), 40.0f);
    EXPECT_EQ(Cell(4, 1, 0), 70.0f);
    EXPECT_EQ(Cell(4, 1, 1), 40.0f);
    EXPECT_EQ(rule.BuildDescription(), "Set Canopy Cover = 70 IF Fuel Model = (101) AND Elevation >= 1600");
}

TEST_F(RuleDocument, RuleMatchingNothingLeavesTheLandscapeUnmodified) {
    LcpRule rule = Constant(3, "5");
    rule.FuelFilter = {999};
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&rule), 0);
    EXPECT_FALSE(doc.LandscapeModified);
}

TEST_F(RuleDocument, DivisionByZeroAndUnusableNumbersAreRefused) {
    // Text is read up to the first character that does not fit a number, so all three values come
    // out as 0 and the division is refused with -1.
    for (const std::string& value : {std::string("0"), std::string("  0.0abc"), std::string("zero")}) {
        LcpRule rule = Expression(0, 0, "/", value);
        EXPECT_EQ(doc.ApplyLandscapeEditRule(&rule), -1) << value;
    }
    LcpRule infinite = Constant(0, "inf");
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&infinite), -1);
    // One message for each refused rule, three divisions and the infinite constant, and no cell
    // was touched.
    EXPECT_EQ(ui->Messages().size(), 4u);
    EXPECT_EQ(Cell(0, 0, 0), 1500.0f);
    EXPECT_FALSE(doc.LandscapeModified);

    // A result beyond what a landscape layer can hold is limited to it, with one message.
    ui->Clear();
    LcpRule huge = Expression(0, 0, "*", "1000");
    EXPECT_EQ(doc.ApplyLandscapeEditRule(&huge), 12);
    // 1500 x 1000 is far above 32767, the largest 16-bit signed value. All 12 cells are limited,
    // yet the user gets a single message.
    EXPECT_EQ(Cell(0, 0, 0), 32767.0f);
    EXPECT_EQ(ui->Messages().size(), 1u);
}

TEST_F(RuleDocument, CopiesAreDeepAndFreeingEmptiesTheList) {
    auto* rule = new LcpRule(Constant(4, "10"));
    auto clause = std::make_unique<LcpRuleClause>();
    clause->RasterRef.Theme = doc.LandscapeThemes[0];
    clause->RasterRef.Title = "Elevation";
    clause->Maximum = "2000";
    rule->Clauses.push_back(std::move(clause));
    rule->FuelFilter = {101, 102};
    std::vector<LcpRule*> rules = {rule};
    std::vector<LcpRule*> copy = CQNL4Doc::CopyLandscapeEditRules(rules);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_NE(copy[0], rule);
    ASSERT_EQ(copy[0]->Clauses.size(), 1u);
    EXPECT_NE(copy[0]->Clauses[0].get(), rule->Clauses[0].get());
    EXPECT_EQ(copy[0]->Clauses[0]->RasterRef.Theme, doc.LandscapeThemes[0]);
    // The test never fills in Description itself; the copy arrives with it built.
    EXPECT_EQ(copy[0]->Description,
              "Set Canopy Cover = 10 IF Fuel Model = (101 OR 102) AND Elevation <= 2000");
    // The list is passed by reference and emptied, so no freed pointers stay behind in it.
    CQNL4Doc::FreeLandscapeEditRules(copy);
    EXPECT_TRUE(copy.empty());
    doc.EditRules = rules; // the document frees them
}

TEST(LcpRuleClause, VectorTestUsesTheLastContainingRing) {
    LcpRuleClause clause;
    clause.Raster = false;
    clause.VectorRef.Title = "Units";
    EXPECT_FALSE(clause.TestVector(5, 5)); // no cache
    // Outer ring clockwise (negative area), a counter-clockwise hole after it.
    LcpRulePolygon outer{{0, 0, 10, 10}, {0, 10, 10, 0}};
    LcpRulePolygon hole{{4, 6, 6, 4}, {4, 4, 6, 6}};
    clause.SetPolygonCache({outer, hole});
    // (2, 2) lies in the outer ring alone and matches. (5, 5) lies in both, and the later ring
    // decides, so the hole must follow its outer ring in the cache.
    EXPECT_TRUE(clause.TestVector(2, 2));
    EXPECT_FALSE(clause.TestVector(5, 5));
    EXPECT_FALSE(clause.TestVector(12, 5));
    EXPECT_TRUE(clause.TestRaster(5, 5)); // a vector clause passes the raster test
    EXPECT_EQ(clause.GetDescription(), "Landscape intersects Units");
    LcpRuleClause copy(clause);
    // The polygon cache is not carried over, so a copied vector clause matches nothing until it is
    // given one.
    EXPECT_FALSE(copy.HasPolygonCache());
    EXPECT_EQ(copy.VectorRef.Title, "Units");
}

TEST(LcpRuleClause, RasterDescriptions) {
    LcpRuleClause clause;
    clause.RasterRef.Title = " Slope ";
    // Without a minimum or maximum there is no condition to describe. Once there is one, the title
    // is used without its surrounding blanks.
    EXPECT_EQ(clause.GetDescription(), "");
    clause.Minimum = "10";
    EXPECT_EQ(clause.GetDescription(), "Slope >= 10");
    clause.Maximum = "5";
    EXPECT_EQ(clause.GetDescription(), ""); // minimum above maximum
    // An empty string means no bound, so the maximum alone is described again.
    clause.Minimum = "";
    EXPECT_EQ(clause.GetDescription(), "Slope <= 5");
    // Leading blanks are skipped, the exponent is honoured and reading stops at the x. Text with
    // no number at its start yields 0.
    EXPECT_DOUBLE_EQ(ParseRuleNumber("  -2.5e1x"), -25.0);
    EXPECT_DOUBLE_EQ(ParseRuleNumber("+3"), 3.0);
    EXPECT_DOUBLE_EQ(ParseRuleNumber("abc"), 0.0);
}
