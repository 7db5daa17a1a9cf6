// Landscape edit rules without windows: rule descriptions, the rules file, the rule dialog's rules
// and the editor's rules.

#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/landtools/LandscapeEditRules.h"
#include "Quenlor6/landtools/LcpRuleDialogRules.h"
#include "Quenlor6/landtools/LcpRulesFile.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <gdal_priv.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::MsgResult;

namespace {

using testfiles::WriteFile;

using testfiles::ReadFile;

// A landscape of 4 x 3 cells: fuel model 101 in column 0, 102 elsewhere, 300 and 0 in the last two
// cells;
// elevation 1500 + 100 x row; the crown layers when asked for.
class EditRules : public ::testing::Test {
protected:
    // Writes the landscape file and loads it into doc. With 5 bands the layers end at canopy
    // cover; the default 8 adds the crown layers. Tests that need themes call this before they
    // build rules.
    void Load(int bands = 8, int16_t elevationCode = 0) {
        LcpSpec spec;
        spec.bands = bands;
        spec.rows = 3;
        spec.columns = 4;
        spec.unitCodes[0] = elevationCode;
        spec.prjWkt = Utm11Wkt();
        WriteLcp(landscape, spec, [](int band, int row, int column) {
            // Puts 300 at row 2, column 2 and 0 at row 2, column 3. Column 0 is untouched, so a
            // filter on model 101 matches 3 of the 12 cells, the count the editor test expects.
            if (band == 3 && row == 2 && column >= 2)
                return column == 3 ? 0 : 300;
            return CrownStand(band, row, column);
        });
        ASSERT_EQ(doc.LoadLandscape(landscape), 0);
        // Loading may have refreshed the views; emptying the list leaves only the refreshes the
        // test itself causes.
        host.hints.clear();
    }
    // The raw pointer goes into the document's list and the tests never delete it; they keep the
    // returned one to compare with what the reader finds. No file is opened here, so the path need
    // not exist.
    CVectorTheme* AddVectorTheme(const std::string& name, const std::string& path) {
        auto* theme = new CVectorTheme;
        theme->Name = name;
        theme->SourcePath = path;
        doc.VectorThemes.push_back(theme);
        return theme;
    }
    // The two rules of the golden file.
    std::vector<std::unique_ptr<LcpRule>> TwoRules(CVectorTheme* plots) {
        // Between them the rules cover both halves of the file's layout: a constant with a fuel
        // filter and a raster clause, then an expression with a vector clause.
        std::vector<std::unique_ptr<LcpRule>> rules;
        auto cover = std::make_unique<LcpRule>();
        cover->TargetLayer = 4;
        cover->ConstantValue = "40";
        cover->FuelFilter = {101, 102};
        auto clause = std::make_unique<LcpRuleClause>();
        // The theme is looked up in doc, so Load has to come first.
        clause->RasterRef = {0, "Elevation", "", doc.GetThemeByType(0)};
        clause->Minimum = "1000";
        clause->Maximum = "2000";
        cover->Clauses.push_back(std::move(clause));
        // Setting fields does not change Description, so it is built only once the rule is
        // complete; the tests compare rules by it.
        cover->BuildDescription();
        rules.push_back(std::move(cover));

        auto base = std::make_unique<LcpRule>();
        // Rules are constant unless told otherwise. This one takes layer 5 times 0.5 into layer 6,
        // described as "Set Canopy Base Height = Stand Height * 0.5".
        base->Constant = false;
        base->TargetLayer = 6;
        base->ExpressionLayer = 5;
        base->ExpressionOperator = "*";
        base->ExpressionValue = "0.5";
        auto vector = std::make_unique<LcpRuleClause>();
        vector->Raster = false;
        vector->VectorRef = {plots->Name, plots->SourcePath, plots};
        base->Clauses.push_back(std::move(vector));
        base->BuildDescription();
        rules.push_back(std::move(base));
        return rules;
    }
    // The writer takes plain pointers. These own nothing, keep the order of the rules and are good
    // only while the given vector lives.
    static std::vector<LcpRule*> Raw(const std::vector<std::unique_ptr<LcpRule>>& rules) {
        std::vector<LcpRule*> raw;
        for (const auto& rule : rules)
            raw.push_back(rule.get());
        return raw;
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Declared before doc, which is given its address, so the host is built first and outlives the
    // document.
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    // Its initializer calls folder, so it has to stay below that member.
    std::string landscape = folder.File("land.lcp");
};

// Made by hand from the file's layout: CRLF, tab counts, attribute order, empty lines.
const char* const GoldenTwoRules =
    "<?xml version='1.0' encoding='utf-8' ?>\r\n"
    "\r\n"
    "<!--\r\n"
    "Rules for editing landscapes in Quenlor 6\r\n"
    "-->\r\n"
    "\r\n"
    "<rules>\r\n"
    "\t\t<rule id=\"4\" name=\"Canopy Cover\" constant=\"1\" constantValue=\"40\" expressionTheme=\"3\" "
    "expressionOperator=\"\" expressionValue=\"\">\r\n"
    "\t\t<fuels>\r\n"
    "\r\n"
    "\t\t\t<fuel id=\"101\">\r\n"
    "\t\t\t</fuel>\r\n"
    "\t\t\t<fuel id=\"102\">\r\n"
    "\t\t\t</fuel>\r\n"
    "\t\t</fuels>\r\n"
    "\r\n"
    "\t\t<clauses>\r\n"
    "\t\t\t<clause isRaster=\"1\" rasterMin=\"1000\" rasterMax=\"2000\">\r\n"
    "\t\t\t\t<rasterData themeType=\"0\" title=\"Elevation\" filePath=\"\">\r\n"
    "\t\t\t\t</rasterData>\r\n"
    "\t\t\t\t<vectorData title=\"\" filePath=\"\">\r\n"
    "\t\t\t\t</vectorData>\r\n"
    "\t\t\t</clause>\r\n"
    "\t\t</clauses>\r\n"
    "\t</rule>\r\n"
    "\r\n"
    "\t\t<rule id=\"6\" name=\"Canopy Base Height\" constant=\"0\" constantValue=\"\" expressionTheme=\"5\" "
    "expressionOperator=\"*\" expressionValue=\"0.5\">\r\n"
    "\t\t<fuels>\r\n"
    "\r\n"
    "\t\t</fuels>\r\n"
    "\r\n"
    "\t\t<clauses>\r\n"
    "\t\t\t<clause isRaster=\"0\" rasterMin=\"\" rasterMax=\"\">\r\n"
    "\t\t\t\t<rasterData themeType=\"3\" title=\"Fuel Model\" filePath=\"\">\r\n"
    "\t\t\t\t</rasterData>\r\n"
    "\t\t\t\t<vectorData title=\"Plots\" filePath=\"/data/plots.shp\">\r\n"
    "\t\t\t\t</vectorData>\r\n"
    "\t\t\t</clause>\r\n"
    "\t\t</clauses>\r\n"
    "\t</rule>\r\n"
    "\r\n"
    "</rules>\r\n";

} // namespace

TEST(LcpRuleText, DescriptionsOfRulesAndClauses) {
    LcpRule rule;
    rule.TargetLayer = 4;
    rule.ConstantValue = "40";
    EXPECT_EQ(rule.BuildDescription(), "Set Canopy Cover = 40 "); // the head alone ends with one blank
    rule.FuelFilter = {101, 102};
    auto clause = std::make_unique<LcpRuleClause>();
    // The description uses the title alone, so the clause needs no theme.
    clause->RasterRef = {0, "Elevation", "", nullptr};
    clause->Minimum = "1000";
    clause->Maximum = "2000";
    rule.Clauses.push_back(std::move(clause));
    // The filter's models are joined by OR inside brackets, and each bound of the clause adds a
    // condition of its own with AND.
    EXPECT_EQ(
        rule.BuildDescription(),
        "Set Canopy Cover = 40 IF Fuel Model = (101 OR 102) AND Elevation >= 1000 AND Elevation <= 2000");
    LcpRuleClause upsideDown;
    upsideDown.RasterRef.Title = "Elevation";
    // With 2001 as the minimum and 2000 as the maximum no value can match, and the clause
    // describes itself as nothing.
    upsideDown.Minimum = "2001";
    upsideDown.Maximum = "2000";
    EXPECT_EQ(upsideDown.GetDescription(), "");
}

TEST_F(EditRules, TwoRulesAreWrittenByteForByteAndReadBack) {
    Load();
    CVectorTheme* plots = AddVectorTheme("Plots", "/data/plots.shp");
    const auto rules = TwoRules(plots);
    const std::string path = folder.File("rules.xml");
    // The writer returns the failure text, so an empty string means the file was written.
    ASSERT_EQ(WriteLcpRulesFile(Raw(rules), path), "");
    EXPECT_EQ(ReadFile(path), GoldenTwoRules);

    LcpRulesFileContents read = ReadLcpRulesFile(path, doc);
    EXPECT_TRUE(read.Messages.empty());
    ASSERT_EQ(read.Rules.size(), 2u);
    // The description is built from the target, value, filter and clauses, so equal texts stand
    // for equal rules here.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(read.Rules[i]->Description, rules[i]->Description);
    // The file holds types, titles and paths, not pointers; reading has to find the document's own
    // themes again.
    EXPECT_EQ(read.Rules[0]->Clauses[0]->RasterRef.Theme, doc.GetThemeByType(0));
    EXPECT_EQ(read.Rules[1]->Clauses[0]->VectorRef.Theme, plots);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();

    // Any root element; a clause whose theme is not in the project is dropped.
    std::string other = GoldenTwoRules;
    // The lengths 7, 8 and 15 are those of the replaced texts, so each swap leaves the rest of the
    // file as it was.
    other.replace(other.find("<rules>"), 7, "<edits>");
    other.replace(other.find("</rules>"), 8, "</edits>");
    // The title stays "Plots", so the clause is dropped because of its path alone.
    other.replace(other.find("/data/plots.shp"), 15, "/data/other.shp");
    WriteFile(path, other);
    read = ReadLcpRulesFile(path, doc);
    ASSERT_EQ(read.Rules.size(), 2u);
    EXPECT_EQ(read.Rules[0]->Description, rules[0]->Description);
    EXPECT_TRUE(read.Rules[1]->Clauses.empty());
    // With its only clause gone the rule keeps its head, which again ends with one blank.
    EXPECT_EQ(read.Rules[1]->Description, "Set Canopy Base Height = Stand Height * 0.5 ");

    // A failed save keeps the old file; an empty list writes nothing.
    EXPECT_NE(WriteLcpRulesFile(Raw(rules), folder.File("no/such/rules.xml")), "");
    // An empty list counts as success yet leaves the file alone: the next check still finds the
    // edited text there.
    EXPECT_EQ(WriteLcpRulesFile({}, path), "");
    EXPECT_EQ(ReadFile(path), other);
}

TEST_F(EditRules, SpecialCharactersRoundTripAndOutsideParsersReadTheFile) {
    Load();
    // The title and the path hold characters that XML reserves, so each must be escaped on writing
    // and restored on reading.
    const std::string title = "Units & <Plots> \"north\"";
    const std::string shape = folder.File("a&b<\"c\".shp");
    CVectorTheme* plots = AddVectorTheme(title, shape);
    auto rules = TwoRules(plots);
    rules[1]->ExpressionOperator = "<";
    // The operator was changed after TwoRules built the text, so the description has to be built
    // again before it is compared below.
    rules[1]->BuildDescription();
    const std::string path = folder.File("special.xml");
    ASSERT_EQ(WriteLcpRulesFile(Raw(rules), path), "");
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("expressionOperator=\"&lt;\""), std::string::npos);
    EXPECT_NE(text.find("title=\"Units &amp; &lt;Plots&gt; &quot;north&quot;\""), std::string::npos);

    const LcpRulesFileContents read = ReadLcpRulesFile(path, doc);
    ASSERT_EQ(read.Rules.size(), 2u);
    // A lone "<" comes back as it was written, unlike the "<x" that the test of bad files sees
    // refused.
    EXPECT_EQ(read.Rules[1]->ExpressionOperator, "<");
    ASSERT_EQ(read.Rules[1]->Clauses.size(), 1u);
    EXPECT_EQ(read.Rules[1]->Clauses[0]->VectorRef.Title, title);
    EXPECT_EQ(read.Rules[1]->Clauses[0]->VectorRef.FilePath, shape);
    EXPECT_EQ(read.Rules[1]->Description, rules[1]->Description);

    // A second XML parser reads the file, so a writer and reader that shared the same mistake
    // would still be caught. The script exits with 0 only when it finds two rules and the expected
    // title.
    const std::string script = folder.File("check.py");
    WriteFile(
        script,
        "import sys, xml.etree.ElementTree as E\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "rules = root.findall('rule')\n"
        "ok = len(rules) == 2 and rules[1].find('clauses/clause/vectorData').get('title') == sys.argv[2]\n"
        "sys.exit(0 if ok else 1)\n");
    // Single quotes make the shell pass the ampersand, angle brackets and double quotes on
    // unchanged.
    const std::string command = "python3 '" + script + "' '" + path + "' 'Units & <Plots> \"north\"'";
    // Any other result fails the test, including the shell's own when python3 is not installed.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(EditRules, BadFilesAndRulesAreReportedAndSkipped) {
    Load();
    const std::string path = folder.File("bad.xml");
    LcpRulesFileContents read = ReadLcpRulesFile(folder.File("missing.xml"), doc);
    EXPECT_TRUE(read.Rules.empty());
    ASSERT_EQ(read.Messages.size(), 1u);
    EXPECT_EQ(read.Messages[0],
              "Error opening " + folder.File("missing.xml") + "\nNo such file or directory");
    // A FIFO (never waited on) and a folder say they are not regular files; each path is named once.
    const std::string fifo = folder.File("rules.fifo");
    // Opening a FIFO for reading normally waits for a writer, so a reader that simply opened the
    // path would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& odd : {fifo, folder.Path()}) {
        read = ReadLcpRulesFile(odd, doc);
        ASSERT_EQ(read.Messages.size(), 1u) << odd;
        EXPECT_EQ(read.Messages[0], "Error opening " + odd + "\nNot a regular file");
    }
    WriteFile(path, "<rules><rule id=\"4\"");
    read = ReadLcpRulesFile(path, doc);
    EXPECT_TRUE(read.Rules.empty());
    ASSERT_EQ(read.Messages.size(), 1u);
    // rfind with position 0 looks only at the start, so this checks how the message begins and
    // leaves the parser's own wording open.
    EXPECT_EQ(read.Messages[0].rfind("Error reading " + path, 0), 0u);

    const char* rule =
        "<rule id=\"%s\" name=\"x\" constant=\"1\" constantValue=\"5\" expressionTheme=\"3\" "
        "expressionOperator=\"\" expressionValue=\"\"><fuels>%s</fuels><clauses></clauses></rule>";
    // Fills the template with a layer number and the fuel elements. snprintf cuts off at the
    // buffer's size, so a much longer fuel list would need a larger buffer.
    auto make = [rule](const char* id, const char* fuels) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, rule, id, fuels);
        return std::string(buffer);
    };
    // Three rules go in: the first has a layer number that is not accepted, the second filters on
    // model 300, the third is good. Model 300 is refused even though a cell of the landscape holds
    // it.
    WriteFile(path, "<rules>" + make("12", "") + make("4", "<fuel id=\"300\"></fuel>") +
                        make("4", "<fuel id=\"101\"/>") + "</rules>");
    read = ReadLcpRulesFile(path, doc);
    ASSERT_EQ(read.Rules.size(), 1u);
    EXPECT_EQ(read.Rules[0]->Description, "Set Canopy Cover = 5 IF Fuel Model = (101)");
    ASSERT_EQ(read.Messages.size(), 2u);
    // Rules are numbered from 1 in file order, and a refused rule does not stop the ones after it.
    EXPECT_NE(read.Messages[0].find("Rule 1 "), std::string::npos);
    EXPECT_NE(read.Messages[1].find("Rule 2 "), std::string::npos);
    EXPECT_NE(read.Messages[1].find("300"), std::string::npos);

    // An operator a save could not write back as it was read is refused with the rule's number.
    WriteFile(path,
              "<rules><rule id=\"4\" name=\"x\" constant=\"0\" constantValue=\"\" expressionTheme=\"3\" "
              "expressionOperator=\"&lt;x\" expressionValue=\"\"/>" +
                  make("4", "<fuel id=\"101\"/>") + "</rules>");
    read = ReadLcpRulesFile(path, doc);
    // The good rule after the refused one is still loaded.
    ASSERT_EQ(read.Rules.size(), 1u);
    ASSERT_EQ(read.Messages.size(), 1u);
    EXPECT_EQ(read.Messages[0],
              "Rule 1 of " + path + " was not loaded: its operator \"<x\" is not one of + - * /.");
}

TEST_F(EditRules, RuleDialogOffersTheProjectsLayersUnitsAndFuelModels) {
    // With 5 bands only fuel model and canopy cover can be edited; 8 bands add the three crown
    // layers. Elevation, slope and aspect are not offered in either case.
    struct Case {
        int bands;
        std::vector<std::string> targets;
    } cases[] = {
        {5, {"Fuel Model", "Canopy Cover"}},
        {8, {"Fuel Model", "Canopy Cover", "Stand Height", "Canopy Base Height", "Canopy Bulk Density"}}};
    for (const Case& c : cases) {
        CQNL4Doc project;
        LcpSpec spec;
        spec.bands = c.bands;
        const std::string path = folder.File("b" + std::to_string(c.bands) + ".lcp");
        WriteLcp(path, spec, [](int, int, int) { return 101; });
        ASSERT_EQ(project.LoadLandscape(path), 0);
        LcpRule rule;
        // The dialog works on the rule it is given, not on a copy, so the rule has to outlive it.
        LcpRuleDialogRules dialog(project, rule);
        std::vector<std::string> texts;
        for (const auto& item : dialog.LayerItems)
            texts.push_back(item.Text);
        EXPECT_EQ(texts, c.targets) << c.bands;
    }

    // A unit code has meaning only together with its layer: code 1 reads as Feet for layer 0,
    // Percent for layers 1 and 4, and kg/m^3 for layer 7.
    struct Units {
        int layer;
        int16_t code;
        const char* text;
    } units[] = {{0, 0, "Meters"}, {0, 1, "Feet"},    {1, 1, "Percent"}, {2, 0, "Degrees"},
                 {3, 0, "Class"},  {4, 1, "Percent"}, {5, 3, "Meters"},  {6, 2, "Feet"},
                 {7, 1, "kg/m^3"}, {7, 2, "lb/ft^3"}, {8, 1, "Class"},   {9, 0, "Class"}};
    for (const Units& u : units)
        EXPECT_EQ(LcpRuleDialogRules::UnitsLabel(u.layer, u.code), u.text) << u.layer << " " << u.code;

    Load();
    LcpRule expression;
    expression.Constant = false;
    expression.TargetLayer = 3;
    expression.ExpressionLayer = 4;
    expression.ExpressionOperator = "+";
    expression.ExpressionValue = "1";
    // Model 165 is in no cell of the landscape, which sets up the check that the filter list still
    // shows it.
    expression.FuelFilter = {165};
    LcpRuleDialogRules dialog(doc, expression);
    EXPECT_EQ(dialog.TargetUnits, "Class");
    EXPECT_EQ(dialog.ExpressionUnits, "Percent");
    // The operator "+" is the first entry of the list.
    EXPECT_EQ(dialog.OperatorSelection, 0);
    // Models 0 and 300 are not offered; a filter model missing from the landscape is still listed.
    std::vector<int32_t> offered;
    for (const auto& item : dialog.AvailableFuels)
        offered.push_back(item.Number);
    EXPECT_EQ(offered, (std::vector<int32_t>{101, 102}));
    ASSERT_EQ(dialog.FilterFuels.size(), 1u);
    EXPECT_EQ(dialog.FilterFuels[0].Text, LcpRuleDialogRules::FuelModelText(165));
    EXPECT_EQ(dialog.FilterFuels[0].Text.rfind("165 - ", 0), 0u);
    EXPECT_EQ(LcpRuleDialogRules::FuelModelText(250), "250 - Custom Fuel");
    // Nothing here called BuildDescription, so making the dialog has already brought the text up
    // to date.
    EXPECT_EQ(expression.Description, "Set Fuel Model = Canopy Cover + 1 IF Fuel Model = (165)");

    // Moving models: the filter follows list 1400.
    dialog.AddFuel(1);
    // Indexes count in the lists as they stand at the call. AddFuel(1) moved 102 behind 165 in the
    // filter; removing entry 0 now takes out 165, which goes to the end of the available models
    // after 101.
    dialog.RemoveFuel(0);
    EXPECT_EQ(expression.FuelFilter, std::vector<int32_t>{102});
    ASSERT_EQ(dialog.AvailableFuels.size(), 2u);
    EXPECT_EQ(dialog.AvailableFuels.back().Number, 165);
}

TEST_F(EditRules, RuleDialogClauseChecksAndTargetsNotOffered) {
    Load();
    LcpRule rule;
    LcpRuleDialogRules dialog(doc, rule);
    // The position is looked up by layer type, so the test does not depend on the order of the
    // grid list.
    int elevation = -1;
    for (size_t i = 0; i < dialog.GridItems.size(); ++i)
        if (dialog.GridItems[i].LayerType == 0)
            elevation = static_cast<int>(i);
    ASSERT_GE(elevation, 0);
    const std::string name = dialog.GridItems[elevation].Text;
    EXPECT_EQ(dialog.AddRasterClause(-1, "1", "2"), "Error. An existing raster theme must be selected.");
    // A minimum of blanks counts as no minimum at all.
    EXPECT_EQ(dialog.AddRasterClause(elevation, " ", ""),
              "Error. A minimum and/or maximum value must be entered.");
    EXPECT_EQ(dialog.AddRasterClause(elevation, "6", "5"),
              "Error. Maximum value can not be less than the minimum value.");
    // None of the three refused calls may have left a clause behind.
    EXPECT_TRUE(rule.Clauses.empty());
    // An empty result means the clause was added. Blanks around the number are dropped, and equal
    // bounds are allowed, leaving the single value 5.
    EXPECT_EQ(dialog.AddRasterClause(elevation, " 5 ", "5"), "");
    EXPECT_EQ(dialog.ClauseTexts(), std::vector<std::string>{name + " >= 5 AND " + name + " <= 5"});
    // The document has no vector themes, so even index 0 selects nothing.
    EXPECT_EQ(dialog.AddVectorClause(0), "Error. An existing vector theme must be selected.");
    dialog.SelectRasterTheme(elevation);
    EXPECT_EQ(dialog.RasterUnits, "Meters");
    dialog.DeleteClause(0);
    // Deleting the clause builds the text again. No constant was entered, so the blanks on both
    // sides of the missing value stand together.
    EXPECT_EQ(rule.Description, "Set Fuel Model =  ");

    // A target the dialog does not offer stays until the user picks one.
    LcpRule elevationRule;
    elevationRule.TargetLayer = 0;
    elevationRule.ConstantValue = "1000";
    LcpRuleDialogRules other(doc, elevationRule);
    // Elevation is not in the target list, so nothing is selected. Editing the constant must not
    // take that for a choice and replace the target.
    EXPECT_EQ(other.TargetSelection, -1);
    other.SetConstantText("1200");
    EXPECT_EQ(elevationRule.TargetLayer, 0);
    EXPECT_EQ(other.GetTargetName(), "Elevation");
    // The argument is a place in the target list, not a layer number: entry 1 is Canopy Cover,
    // which is layer 4.
    other.SelectTarget(1);
    EXPECT_EQ(elevationRule.TargetLayer, 4);
    EXPECT_EQ(other.GetTargetName(), "Canopy Cover");
}

TEST_F(EditRules, EditorListTestApplyDeleteAndSave) {
    Load();
    // The rule dialog stand-in sets canopy cover to 10 in fuel model 101 unless told to cancel.
    bool accept = true;
    int dialogs = 0;
    // Each call gives the next multiple of 10, so a description shows which call made the rule.
    // The rule is changed even when the answer is Cancel, which is what puts the editor's copy to
    // the test.
    LandscapeEditRules editor(doc, [&](CQNL4Doc&, LcpRule& rule, std::string& target) {
        ++dialogs;
        rule.TargetLayer = 4;
        rule.ConstantValue = std::to_string(10 * dialogs);
        rule.FuelFilter = {101};
        target = "Canopy Cover";
        return accept;
    });
    editor.SaveRules(); // empty: no dialog
    EXPECT_TRUE(ui->Calls().empty());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(editor.CreateRule());
    // Answers are queued before the call that asks. Deleting index 1 takes out the rule with 20
    // and leaves those with 10 and 30.
    ui->messageAnswers = {MsgResult::Yes};
    ASSERT_TRUE(editor.DeleteRule(1));
    ASSERT_EQ(editor.Count(), 2u);
    EXPECT_EQ(editor.Rows()[1].Description, "Set Canopy Cover = 30 IF Fuel Model = (101)");
    EXPECT_EQ(ui->Messages().back(), "Delete rule:\"Set Canopy Cover = 20 IF Fuel Model = (101)\"?");

    // Edit works on a copy: Cancel changes nothing.
    accept = false;
    // This is the fourth dialog and puts 40 into the rule it was handed; the list must still show
    // 10. The accepted edit below is the fifth, hence 50.
    EXPECT_FALSE(editor.EditRule(0));
    EXPECT_EQ(editor.Rows()[0].Description, "Set Canopy Cover = 10 IF Fuel Model = (101)");
    accept = true;
    EXPECT_TRUE(editor.EditRule(0));
    EXPECT_EQ(editor.Rows()[0].Description, "Set Canopy Cover = 50 IF Fuel Model = (101)");

    ui->Clear();
    ui->messageAnswers = {MsgResult::Yes};
    editor.TestRule(0);
    EXPECT_EQ(ui->Messages().back(),
              "3 cells of 12 would be modified by rule:\nSet Canopy Cover = 50 IF Fuel Model = (101)");
    // Testing only counts: the cell keeps its 40, although the 3 cells with model 101 would
    // change.
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(0, 0), 40);

    // No to applying changes no cell but still refreshes the map.
    ui->Clear();
    host.hints.clear();
    ui->messageAnswers = {MsgResult::No};
    editor.ApplyRule(0);
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(0, 0), 40);
    EXPECT_EQ(host.hints, std::vector<int>{0});
    host.hints.clear();

    // Apply and No: the cells change, the views refresh, nothing is saved.
    ui->Clear();
    // The first answer agrees to the change, the second declines the offer to save.
    ui->messageAnswers = {MsgResult::Yes, MsgResult::No};
    editor.ApplyRule(0);
    EXPECT_EQ(ui->Messages().back(), "3 cells of 12 modified by rule:\nSet Canopy Cover = 50 IF Fuel Model = "
                                     "(101)\nWould you like to save the new landscape now?");
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(0, 0), 50);
    EXPECT_EQ(host.hints, std::vector<int>{0});

    // Apply and Yes with a ".TIF" name writes a GeoTIFF landscape.
    ui->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    // The ending is in capitals to show that the choice of format does not depend on case.
    ui->paths.push_back(folder.File("edited.TIF"));
    // Rule 1 is the one with the constant 30, the value looked for in the file below.
    editor.ApplyRule(1);
    GDALDataset* tif =
        GDALDataset::Open(folder.File("edited.TIF").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(tif, nullptr);
    EXPECT_STREQ(tif->GetDriver()->GetDescription(), "GTiff");
    int32_t cover = 0;
    // GDAL counts bands from 1, so band 5 is layer 4, canopy cover. One cell is read at column 0,
    // row 1, which holds fuel model 101.
    EXPECT_EQ(tif->GetRasterBand(5)->RasterIO(GF_Read, 0, 1, 1, 1, &cover, 1, 1, GDT_Int32, 0, 0), CE_None);
    EXPECT_EQ(cover, 30);
    GDALClose(tif);

    // Saved rules load after the ones already listed; Clear asks first.
    const std::string rules = folder.File("rules.xml");
    // Saving and loading each ask for a path, so the same one is queued before both.
    ui->paths.push_back(rules);
    editor.SaveRules();
    ui->paths.push_back(rules);
    EXPECT_TRUE(editor.LoadRules());
    ASSERT_EQ(editor.Count(), 4u);
    // Loading adds to the list: rows 2 and 3 are the saved copies of rows 0 and 1.
    EXPECT_EQ(editor.Rows()[3].Description, editor.Rows()[1].Description);
    ui->Clear();
    // No answer is queued for this question, and anything but Yes keeps the rules.
    EXPECT_FALSE(editor.ClearRules()); // answered No
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete all landscape edit rules?"});
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(editor.ClearRules());
    EXPECT_EQ(editor.Count(), 0u);
}

TEST_F(EditRules, TestAndApplyRefuseATargetWithoutTheme) {
    // Five bands stop at layer 4, so the document has no theme for layer 5.
    Load(5);
    // Sets a target that the rule dialog would not offer for this landscape, so the editor's own
    // check has to catch it.
    LandscapeEditRules editor(doc, [](CQNL4Doc&, LcpRule& rule, std::string& target) {
        rule.TargetLayer = 5;
        rule.ConstantValue = "10";
        target = "Stand Height";
        return true;
    });
    ASSERT_TRUE(editor.CreateRule());
    // Yes answers the question of TestRule, Ok closes its refusal, and the second Yes answers the
    // question of ApplyRule.
    ui->messageAnswers = {MsgResult::Yes, MsgResult::Ok, MsgResult::Yes};
    editor.TestRule(0);
    editor.ApplyRule(0);
    const auto messages = ui->Messages();
    // Each call asks its question and then refuses, so the refusals are messages 1 and 3 and must
    // read the same.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].rfind("The landscape has no Stand Height layer", 0), 0u);
    EXPECT_EQ(messages[3], messages[1]);
}
