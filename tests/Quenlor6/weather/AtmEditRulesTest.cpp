/*
 * Tests the rules behind the ATM wind file editor without a window: adding, copying and deleting
 * rows, editing cells, checking, saving, loading and closing. Each test fills the rows directly,
 * calls one command and looks at the rows, the modified flag, the returned text and the files in a
 * temporary folder. Questions to the user are answered from a queue in the recording UI, which
 * must be filled before the command that asks. The run's burn periods matter to several commands,
 * as they give the first row's time and the simulation start for the check.
 */
#include "Quenlor6/weather/AtmEditRules.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::MsgResult;

namespace {

class AtmEditor : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        fs::create_directories(folder / "other");
        // Matches the grids made by Grid(): 10 cells of 30 m reach from 0 to 300 in both
        // directions.
        rules.run.east = rules.run.north = 300;
        // Month, day, start hour and end hour: the simulation runs from 8/15 1000 to 8/17 2000.
        rules.run.burnPeriods = {{8, 15, 10, 22}, {8, 17, 8, 20}};
        rules.folder = folder.string();
        // Only names the file; nothing exists there until a save writes it.
        rules.path = (folder / "w.atm").string();
    }
    // Runs after every test and catches a command that changes the process's working directory and
    // does not restore it.
    void TearDown() override { EXPECT_EQ(fs::current_path(), startDirectory); }

    // A 10 x 10 ASCII grid of 30 m cells over the area.
    void Grid(const std::string& name, float value) {
        // The ASCII grid driver can only copy an existing dataset, so the values are first put
        // into a dataset in memory.
        GDALDataset* ds =
            GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 10, 10, 1, GDT_Float32, nullptr);
        // The origin is the upper left corner (0, 300), and the negative cell height makes rows
        // run southward, down to 0.
        double transform[6] = {0, 30, 0, 300, 0, -30};
        ds->SetGeoTransform(transform);
        std::vector<float> values(100, value);
        EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 10, values.data(), 10, 10, GDT_Float32,
                                                 0, 0, nullptr),
                  CE_None);
        GDALClose(GetGDALDriverManager()->GetDriverByName("AAIGrid")->CreateCopy(
            (folder / name).c_str(), ds, FALSE, nullptr, nullptr, nullptr));
        GDALClose(ds);
    }

    static AtmRow Row(const char* m, const char* d, const char* t, const char* s = "", const char* dir = "") {
        AtmRow row;
        row.cells[0] = m;
        row.cells[1] = d;
        row.cells[2] = t;
        row.cells[3] = s;
        row.cells[4] = dir;
        return row;
    }
    // Joins month, day and time for comparison; a row with all three blank gives "/ ".
    static std::string When(const AtmRow& r) { return r.cells[0] + "/" + r.cells[1] + " " + r.cells[2]; }

    testfiles::TestDir folder{"atmedit_"};
    const fs::path startDirectory = fs::current_path();
    AtmEditRules rules;
    platform::ScopedRecordingUi ui;
};

TEST_F(AtmEditor, RowCommandsFollowTheCalendarOfTheirYear) {
    struct Case {
        AtmRow last;
        const char* appended;
    } appends[] = {{Row("2", "28", "2300"), "2/29 0000"},
                   {Row("12", "31", "2330"), "1/1 0030"},
                   {Row("", "28", "2300"), "/ "},
                   {Row("2", "30", "0100"), "/ "}};
    for (const Case& c : appends) {
        rules.rows = {c.last};
        // The new row is one hour after the last one, in a year that has a 29 February: 2/28 2300
        // becomes 2/29 0000. A blank or impossible date gives a blank row.
        rules.AppendRow();
        EXPECT_EQ(When(rules.rows.back()), c.appended) << When(c.last);
    }
    struct InsertCase {
        AtmRow at;
        const char* inserted;
    } inserts[] = {
        {Row("3", "1", "0030"), "2/28 2330"}, {Row("2", "29", "0100"), "/ "}, {Row("", "", ""), "2/11 0900"}};
    for (const InsertCase& c : inserts) {
        rules.rows = {Row("1", "1", "0000"), c.at};
        // The new row takes index 1 and is dated one hour before the row it pushes down. Here
        // February has 28 days, so 3/1 0030 gives 2/28 2330, and 2/29 0100 has no valid date and
        // gives blanks.
        rules.InsertRow(1);
        ASSERT_EQ(rules.rows.size(), 3u);
        EXPECT_EQ(When(rules.rows[1]), c.inserted) << When(c.at);
    }

    // The first row comes from the first burn period, else the conditioning start, else 2/11.
    rules.rows.clear();
    rules.AppendRow();
    EXPECT_EQ(When(rules.rows[0]), "8/15 1000");
    rules.run.burnPeriods.clear();
    rules.conditioningStart = platform::OleDateTime(2020, 7, 4, 13, 30, 0);
    rules.rows.clear();
    // With an empty table, the index -1 (no row selected) still produces a first row.
    rules.InsertRow(-1);
    EXPECT_EQ(When(rules.rows[0]), "7/4 1330");
    rules.conditioningStart = platform::OleDateTime::MakeInvalid();
    rules.rows.clear();
    rules.AppendRow();
    EXPECT_EQ(When(rules.rows[0]), "2/11 2200");

    // Copy Row appends at the end, numbers without leading zeros.
    rules.rows = {Row("08", "05", "0930", "a.asc", ""), Row("9", "1", "1000")};
    rules.modified = false;
    rules.CopyRow(0);
    ASSERT_EQ(rules.rows.size(), 3u);
    EXPECT_EQ(When(rules.rows[2]), "8/5 0930");
    EXPECT_EQ(rules.rows[2].cells[3], "a.asc");
    EXPECT_TRUE(rules.modified);
    // An index outside the table, below or above, changes nothing.
    rules.CopyRow(-1);
    rules.DeleteRow(7);
    EXPECT_EQ(rules.rows.size(), 3u);
    rules.DeleteRow(0);
    EXPECT_EQ(When(rules.rows[0]), "9/1 1000");
}

TEST_F(AtmEditor, CellsAndNamesMarkTheEditorModified) {
    rules.rows = {Row("8", "15", "1000", "s.asc", "d.asc")};
    rules.SetCellText(0, 0, "8");
    EXPECT_FALSE(rules.modified);
    // Names are compared without regard to case, so this is no change: the call returns false and
    // the old spelling stays.
    EXPECT_FALSE(rules.SetGridName(0, 3, "S.ASC"));
    EXPECT_FALSE(rules.modified);
    EXPECT_EQ(rules.rows[0].cells[3], "s.asc");
    EXPECT_TRUE(rules.SetGridName(0, 4, "e.asc"));
    EXPECT_TRUE(rules.modified);
    rules.modified = false;
    rules.ClearGridName(0, 3);
    EXPECT_TRUE(rules.modified);
    EXPECT_EQ(rules.rows[0].cells[3], "");
    rules.modified = false;
    rules.SetUnits(1);
    EXPECT_TRUE(rules.modified);
    // Spans from the start of the first burn period to the end of the last one.
    EXPECT_EQ(rules.PeriodText(), "8/15 : 1000 - 8/17 : 2000");
    rules.run.burnPeriods.clear();
    EXPECT_EQ(rules.PeriodText(), "No Burn Periods Set!");
}

TEST_F(AtmEditor, CheckReportsTheFirstFailingRow) {
    Grid("s.asc", 10);
    Grid("d.asc", 90);
    struct Case {
        AtmRow second;
        std::string message;
    } cases[] = {
        {Row("8", "15", "1200", "missing.asc", "d.asc"), "Error, row 2, Error creating Wind Speed grid"},
        {Row("8", "15", "", "s.asc", "d.asc"), "Error, row 2, Time (hhmm) can not be blank"},
        {Row("", "15", "", "", ""), "Error, row 2, Month can not be blank"},
        {Row("8", "15", "1200", "s.asc", ""), "Error, row 2, No Wind Direction file selected"},
        {Row("8", "15", "1200", "s.asc", "d.asc"), "File appears to be a valid ATM file"},
    };
    for (const Case& c : cases) {
        // The first row is valid in each case, so the message must name row 2. Where several cells
        // are blank, the month is reported first.
        rules.rows = {Row("8", "15", "1000", "s.asc", "d.asc"), c.second};
        rules.modified = false;
        EXPECT_EQ(rules.Check(), c.message);
        EXPECT_FALSE(rules.modified);
    }
    // The first grid starts after the simulation.
    rules.rows = {Row("8", "15", "1100", "s.asc", "d.asc")};
    // The only grids start at 1100, one hour after the first burn period begins at 1000.
    EXPECT_EQ(rules.Check(), "No active wind grids at Simulation Start.");
    rules.rows.clear();
    rules.run.burnPeriods.clear();
    // Both problems are reported in one string, joined without a space, and the same text is shown
    // to the user.
    EXPECT_EQ(rules.Check(), "No active wind grids at Simulation Start.Please set burn periods.");
    EXPECT_EQ(ui->Calls().back().text, "No active wind grids at Simulation Start.Please set burn periods.");
}

TEST_F(AtmEditor, SaveAsWritesTheFileAndCopiesGridsToAnotherFolderOnce) {
    Grid("s.asc", 10);
    Grid("d.asc", 90);
    // Four references to two different files, so a copy made for each reference would handle s.asc
    // three times.
    rules.rows = {Row("8", "15", "1000", "s.asc", "d.asc"), Row("8", "15", "1100", "s.asc", "s.asc")};
    rules.modified = true;
    // Its own folder: no question, nothing copied.
    ASSERT_TRUE(rules.SaveAs((folder / "same.atm").string()));
    EXPECT_TRUE(ui->Calls().empty());
    EXPECT_FALSE(rules.modified);
    const auto lines = platform::ReadAllLines((folder / "same.atm").string());
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"WINDS", "ENGLISH", "8 15 1000 \"s.asc\" \"d.asc\"",
                                                "8 15 1100 \"s.asc\" \"s.asc\""}));
    AtmEditRules reread;
    reread.run = rules.run;
    ASSERT_TRUE(reread.Load((folder / "same.atm").string()));
    EXPECT_EQ(reread.rows.size(), 2u);
    EXPECT_EQ(reread.rows[0].cells[2], "1000");

    // Another folder: declined, nothing is written.
    const std::string other = (folder / "other" / "x.atm").string();
    ui->messageAnswers = {MsgResult::No};
    EXPECT_FALSE(rules.SaveAs(other));
    EXPECT_EQ(ui->Calls().back().text, "File not saved");
    EXPECT_FALSE(fs::exists(other));
    // Accepted: each grid once, an existing one only after its own question.
    std::ofstream(folder / "other" / "d.asc") << "mine";
    // The first answer accepts the copying, the second refuses to overwrite d.asc. No question
    // comes for s.asc because the target folder does not have it yet.
    ui->messageAnswers = {MsgResult::Yes, MsgResult::No};
    ASSERT_TRUE(rules.SaveAs(other));
    EXPECT_TRUE(fs::exists(folder / "other" / "s.asc"));
    std::ifstream kept(folder / "other" / "d.asc");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    // After a successful save the editor works on the new file, and its folder becomes the base
    // for the next save.
    EXPECT_EQ(rules.path, other);
    EXPECT_EQ(rules.folder, (folder / "other").string());

    // A name with a folder part is never copied; the file is not written.
    rules.rows = {Row("8", "15", "1000", "../s.asc", "d.asc")};
    // The editor's folder is now "other", so saving to the parent folder counts as another folder
    // and asks about copying again.
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_FALSE(rules.SaveAs((folder / "third.atm").string()));
    EXPECT_FALSE(fs::exists(folder / "third.atm"));

    // An empty table gives the two header lines.
    rules.rows.clear();
    // Units 1 writes METRIC as the second header line, where the save above wrote ENGLISH.
    rules.units = 1;
    ASSERT_TRUE(rules.SaveAs((folder / "other" / "empty.atm").string()));
    EXPECT_EQ(*platform::ReadAllLines((folder / "other" / "empty.atm").string()),
              (std::vector<std::string>{"WINDS", "METRIC"}));
}

TEST_F(AtmEditor, LoadAndClose) {
    AtmEditRules before = rules;
    EXPECT_FALSE(rules.Load((folder / "none.atm").string()));
    EXPECT_EQ(ui->Calls().back().text, "Error: Error opening ATM file");
    // A failed load keeps the path the editor had.
    EXPECT_EQ(rules.path, before.path);

    EXPECT_TRUE(rules.RequestClose());
    rules.modified = true;
    ui->messageAnswers = {MsgResult::No};
    // Answering No closes without writing. The modified flag stays set, which is why the next
    // request asks again and can save.
    EXPECT_TRUE(rules.RequestClose());
    EXPECT_FALSE(fs::exists(rules.path));
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(rules.RequestClose());
    EXPECT_TRUE(fs::exists(rules.path));
    EXPECT_FALSE(rules.modified);
    rules.modified = true;
    rules.path = (folder / "no" / "such" / "w.atm").string();
    ui->messageAnswers = {MsgResult::Yes};
    // The target folder does not exist, so the save fails. The editor must stay open and keep its
    // modified flag, or the edits would be lost.
    EXPECT_FALSE(rules.RequestClose());
    EXPECT_EQ(ui->Calls().back().text, "Error opening " + rules.path + " as output\n" + rules.path +
                                           " could not be written: No such file or directory.");
    EXPECT_TRUE(rules.modified);
}

} // namespace
