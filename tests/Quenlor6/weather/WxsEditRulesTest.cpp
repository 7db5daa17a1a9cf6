/*
 * Drives the weather stream editor without a window: the grid's columns, row states and tab order,
 * the record-date dialog, and the way from a stream through the grid to a saved file. An editor
 * test puts a stream or a file path into WxsEditRules, attaches a fake window that supplies the
 * current row and the selection, and calls OnInit, in that order; then it calls the command and
 * save handlers directly. Messages go to a recording UI, which also hands out answers and file
 * paths, so a test queues those before the call that asks for them.
 */
#include "Quenlor6/weather/WxsEditRules.h"
#include "Quenlor6/weather/RecordDateRules.h"
#include "Quenlor6/weather/WxGridRules.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using platform::OleDateTime;

namespace {

OleDateTime At(int year, int month, int day, int hour, int minute = 0) {
    return OleDateTime(year, month, day, hour, minute, 0);
}

WxGridRow RowAt(const OleDateTime& time) {
    WxGridRow row;
    row.time = time;
    return row;
}

// The values set here lie inside the ranges of the stream's check, so a test has to spoil one to
// get a complaint. Temperature rises with the row, which lets a test tell rows apart.
// OleDateTimeSpan takes days, so a step of 3 hours is 0.125, and each time is worked out from the
// first so that rounding does not add up.
WxStream Hourly(const OleDateTime& first, int count, double stepHours = 1.0) {
    WxStream stream;
    for (int i = 0; i < count; ++i) {
        WxRecord record;
        record.time = first + platform::OleDateTimeSpan(i * stepHours / 24.0);
        record.temperature = 60 + i;
        record.relativeHumidity = 30;
        record.windSpeed = 5;
        record.windDirection = 180;
        record.cloudCover = 10;
        stream.records.push_back(record);
    }
    return stream;
}

// The grid's current row and selection as the user left them.
struct FakeWxsWindow : WxsEditorWindow {
    // -1 means that no row is current.
    int current = -1;
    std::set<int> selected;
    int CurrentRow() const override { return current; }
    std::vector<int> SelectedRows() const override { return {selected.begin(), selected.end()}; }
    bool IsRowSelected(int row) const override { return selected.count(row) > 0; }
    void ClearSelection() override { selected.clear(); }
};

class WxsEditTest : public testing::Test {
protected:
    // The mode and the stream have to be in place before OnInit, which lays out the columns and
    // fills the grid and pickers from them. filePath is not touched, so a path left by an earlier
    // save stays in force.
    void Open(WxStream stream, bool burnMode = false) {
        rules.burnMode = burnMode;
        rules.stream = std::make_unique<WxStream>(std::move(stream));
        rules.Attach(&window);
        rules.OnInit();
    }
    // The process id keeps test programs that run at the same time out of each other's folder.
    std::string Temp(const std::string& name) {
        const fs::path folder = fs::temp_directory_path() / ("wxs-edit-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return (folder / name).string();
    }
    void TearDown() override {
        fs::remove_all(fs::temp_directory_path() / ("wxs-edit-" + std::to_string(::getpid())));
    }
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    platform::ScopedRecordingUi ui;
    FakeWxsWindow window;
    WxsEditRules rules;
};

} // namespace

// Burn mode puts a Burn column in front and shifts the rest by one: precipitation is column 3 in
// the standard grid and 4 in the other, so a column number holds for one mode only. The date
// column has no decimals and gives -1.
TEST(WxGrid, ColumnsHeadingsAndDecimalsByMode) {
    WxCUGRules standard;
    standard.SetUp();
    EXPECT_EQ(standard.ColumnCount(), 7);
    EXPECT_EQ(standard.ColumnHeading(0), "Date");
    EXPECT_EQ(standard.ColumnHeading(1), "Temperature (\u00b0F)");
    EXPECT_EQ(standard.ColumnHeading(3), "Precipitation (in)");
    EXPECT_EQ(standard.ColumnHeading(5), "Wind Direction (\u00b0)");
    EXPECT_EQ(standard.ColumnDecimals(3), 3);
    EXPECT_EQ(standard.ColumnDecimals(1), 0);
    EXPECT_EQ(standard.ColumnDecimals(0), -1);

    WxCUGRules burn;
    // SetUp builds the columns from burnMode, so the flag is set first.
    burn.burnMode = true;
    burn.SetUp();
    EXPECT_EQ(burn.ColumnCount(), 8);
    EXPECT_EQ(burn.ColumnHeading(0), "Burn");
    EXPECT_EQ(burn.ColumnHeading(1), "Date");
    EXPECT_EQ(burn.ColumnDecimals(4), 3);
    burn.SetUnitHeadings(1);
    EXPECT_EQ(burn.ColumnHeading(2), "Temperature (\u00b0C)");
    EXPECT_EQ(burn.ColumnHeading(4), "Precipitation (mm)");
    EXPECT_EQ(burn.ColumnHeading(5), "Wind Speed (km/h)");
    EXPECT_EQ(burn.metricUnits, 1);

    // The list holds one width more than there are columns, eight for seven and nine for eight.
    // Burn mode adds a second narrow 50 at the front.
    EXPECT_EQ(standard.InitialWidths(800), (std::vector<int>{50, 100, 100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(burn.InitialWidths(800), (std::vector<int>{50, 50, 100, 100, 100, 100, 100, 100, 100}));
    const WxFontHeights fonts = WxCUGRules::FontsForRowHeight(30);
    EXPECT_EQ(fonts.normal, 26);
    EXPECT_EQ(fonts.italic, 25);
}

TEST(WxGrid, RowStates) {
    WxCUGRules grid;
    grid.SetUp();
    for (int hour : {10, 11, 12, 13})
        grid.rows.push_back(RowAt(At(2024, 7, 1, hour)));
    grid.rows.push_back(RowAt(OleDateTime::MakeInvalid()));
    grid.ColorRows(At(2024, 7, 1, 11), At(2024, 7, 1, 13));
    auto states = [&] {
        std::vector<WxRowState> s;
        for (const auto& row : grid.rows)
            s.push_back(row.state);
        return s;
    };
    using S = WxRowState;
    // Before the start and at the end: not used; the hour before the end conditions; an
    // unreadable date is never not used through the start.
    EXPECT_EQ(states(),
              (std::vector<S>{S::NotUsed, S::Conditioning, S::Conditioning, S::NotUsed, S::Conditioning}));
    // Values outside the period can still be mended: the stream's check reads every record.
    EXPECT_FALSE(grid.IsReadOnly(0, 3));
    EXPECT_FALSE(grid.IsReadOnly(3, 3));
    EXPECT_FALSE(grid.IsReadOnly(1, 3));
    EXPECT_TRUE(grid.IsReadOnly(1, grid.dateCol));
    EXPECT_EQ(grid.RowColor(0), grid.notUsedColor);

    // Burn-period mode: the boxes of all selected rows follow the one set; rows before the start
    // lose the check again.
    WxCUGRules burn;
    burn.burnMode = true;
    burn.SetUp();
    for (int hour : {10, 11, 12, 13})
        burn.rows.push_back(RowAt(At(2024, 7, 1, hour)));
    burn.rows.push_back(RowAt(OleDateTime::MakeInvalid()));
    // Row 2 is the box that is set and rows 0 to 2 are the selection. Row 0, at 10:00, lies before
    // the start and ends up unchecked; row 3 was not selected. The call takes no end time, so row
    // 3 at 13:00 is conditioning, where ColorRows above made the same hour not used.
    burn.SetBurnBoxes(2, true, {0, 1, 2}, At(2024, 7, 1, 11));
    EXPECT_EQ(burn.rows[0].burn, false);
    EXPECT_EQ(burn.rows[1].burn, true);
    EXPECT_EQ(burn.rows[2].burn, true);
    EXPECT_EQ(burn.rows[3].burn, false);
    EXPECT_EQ(burn.rows[0].state, S::NotUsed);
    EXPECT_EQ(burn.rows[1].state, S::Burning);
    EXPECT_EQ(burn.rows[3].state, S::Conditioning);
    // A row with an unreadable date does not count as before the start, so it keeps its check. Row
    // 3 is checked here too, which gives the next call three boxes to clear.
    burn.SetBurnBoxes(4, true, {3, 4}, At(2024, 7, 1, 11));
    EXPECT_EQ(burn.rows[4].state, S::Burning);
    burn.SetBurnBoxes(1, false, {1, 2, 3}, At(2024, 7, 1, 11));
    EXPECT_FALSE(burn.rows[1].burn || burn.rows[2].burn || burn.rows[3].burn);
    EXPECT_EQ(burn.rows[2].state, S::Conditioning);
}

TEST(WxGrid, TabWrapsBothWays) {
    struct Case {
        int row, col;
        bool back;
        int toRow, toCol;
    };
    // In a grid of 10 rows and 7 columns the last cell is 9, 6: forward from it leads to 0, 0, and
    // back from 0, 0 leads to it.
    for (const Case& c : {Case{0, 0, false, 0, 1}, Case{0, 6, false, 1, 0}, Case{9, 6, false, 0, 0},
                          Case{0, 0, true, 9, 6}, Case{3, 0, true, 2, 6}, Case{3, 4, true, 3, 3}}) {
        const auto [row, col] = WxCUGRules::TabTarget(c.row, c.col, 10, 7, c.back);
        EXPECT_EQ(row, c.toRow) << c.row << "," << c.col << " back " << c.back;
        EXPECT_EQ(col, c.toCol) << c.row << "," << c.col << " back " << c.back;
    }
}

// The records start at 14:00, so row 10 falls on midnight, 14 + 10 = 24, and its heading gets the
// star of a new day. Row 23 is 13:00 on the next day, where the end picker is set. Without a file
// path the caption speaks of a new file.
TEST_F(WxsEditTest, NewDayOfBlankRecordsHeadingsAndPickers) {
    WxStream stream;
    for (int i = 0; i < 24; ++i) {
        WxRecord record;
        record.time = At(2024, 7, 1, 14) + platform::OleDateTimeSpan(i / 24.0);
        stream.records.push_back(record);
    }
    Open(std::move(stream));
    ASSERT_EQ(rules.grid.rows.size(), 24u);
    EXPECT_EQ(rules.grid.rows[0].heading, "1");
    EXPECT_EQ(rules.grid.rows[9].heading, "10");
    EXPECT_EQ(rules.grid.rows[10].heading, "11 *");
    EXPECT_EQ(rules.grid.rows[10].dateText, "07/02/24 00:00");
    EXPECT_EQ(rules.grid.rows[11].heading, "12");
    EXPECT_TRUE(rules.startPickersEnabled && rules.endPickersEnabled);
    EXPECT_EQ(rules.startRangeLow, At(2024, 7, 1, 14));
    EXPECT_EQ(rules.startRangeHigh, At(2024, 7, 2, 13));
    EXPECT_EQ(rules.pickerStart, At(2024, 7, 1, 14));
    EXPECT_EQ(rules.pickerEnd, At(2024, 7, 2, 13));
    EXPECT_EQ(rules.caption, "Create New WXS File");
    EXPECT_FALSE(rules.modified);
    // The last row is the conditioning end: not used.
    EXPECT_EQ(rules.grid.rows[23].state, WxRowState::NotUsed);
    EXPECT_EQ(rules.grid.rows[22].state, WxRowState::Conditioning);
}

TEST_F(WxsEditTest, WriterGoldenBytesAndReadBack) {
    WxStream stream = Hourly(At(2035, 7, 1, 14), 2);
    Open(std::move(stream));
    rules.elevation = 1500;
    // The values are put straight into the rows and do not pass through SetValue, so the rounding
    // seen in the file is the writer's: 72.9 becomes 73, -3.7 becomes -4, 359.9 becomes 360. Rain
    // needs no more than hundredths here and is written as 0.13 and 1.00.
    rules.grid.rows[0].values = {72.9, 30.4, 0.13, 5.9, 180, 10};
    rules.grid.rows[1].values = {-3.7, 95, 1.0, 0, 359.9, 100};
    const std::string path = Temp("golden.wxs");
    // Save As takes its path from this queue. The path then becomes the editor's own, which is why
    // OnSave further down asks for none.
    ui->paths.push_back(path);
    EXPECT_TRUE(rules.OnSaveAs());
    EXPECT_EQ(Bytes(path), "RAWS_UNITS: English\r\n"
                           "RAWS_ELEVATION: 1500\r\n"
                           "RAWS: 2\r\n"
                           "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\r\n"
                           "2035 \t7 \t1 \t1400 \t  73 \t  30   0.13 \t   6 \t 180 \t  10\r\n"
                           "2035 \t7 \t1 \t1500 \t  -4 \t  95   1.00 \t   0 \t 360 \t 100\r\n");
    EXPECT_EQ(rules.caption, path);
    EXPECT_FALSE(rules.modified);

    WxStream back;
    ASSERT_EQ(back.Read(path), 2);
    EXPECT_EQ(back.records[0].time, At(2035, 7, 1, 14));
    EXPECT_EQ(back.records[0].temperature, 73);
    EXPECT_EQ(back.records[1].temperature, -4);
    EXPECT_EQ(back.records[1].windDirection, 360);
    EXPECT_EQ(back.elevation, 1500);

    // Metric changes the headings and the units word, not the numbers; an empty grid is four lines.
    rules.OnUnitsChanged(1);
    EXPECT_EQ(rules.grid.ColumnHeading(1), "Temperature (\u00b0C)");
    EXPECT_EQ(rules.ElevationLabel(), "Elevation (m):");
    rules.grid.rows.clear();
    EXPECT_TRUE(rules.OnSave());
    EXPECT_EQ(Bytes(path), "RAWS_UNITS: Metric\r\nRAWS_ELEVATION: 1500\r\nRAWS: 0\r\n"
                           "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\r\n");
}

// What the user types is kept as the column shows it, and saved as shown: whole numbers round
// (halves away from zero), precipitation keeps the thousandths it shows; a file of hundredths is
// written in hundredths.
TEST_F(WxsEditTest, TypedValuesAreSavedAsShown) {
    Open(Hourly(At(2035, 7, 1, 14), 1));
    struct Case {
        int col;
        double typed;
        double kept;
        const char* written; // the value's field in the saved line
    };
    const WxCUGRules& g = rules.grid;
    // Precipitation fills at least six characters, so 0.12 is written with two blanks in front and
    // 0.123 with one. The last case is written as 2.00 although the one before needed thousandths:
    // the decimals follow the values in the grid at each save.
    const Case cases[] = {
        {g.tempCol, 62.7, 63, "  63"},         {g.tempCol, 62.5, 63, "  63"},
        {g.tempCol, -3.5, -4, "  -4"},         {g.rhCol, 30.4, 30, "  30"},
        {g.windSpeedCol, 7.9, 8, "   8"},      {g.windDirCol, 359.6, 360, " 360"},
        {g.cloudCol, 0.49, 0, "   0"},         {g.precipCol, 0.12, 0.12, "  0.12"},
        {g.precipCol, 0.123, 0.123, " 0.123"}, {g.precipCol, 0.1234, 0.123, " 0.123"},
        {g.precipCol, 2.0, 2.0, "  2.00"},
    };
    const std::string path = Temp("typed.wxs");
    rules.filePath = path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        rules.grid.SetValue(0, c.col, c.typed);
        const double kept = rules.grid.rows[0].values[static_cast<size_t>(rules.grid.ValueOfColumn(c.col))];
        EXPECT_NEAR(kept, c.kept, 1e-12);
        ASSERT_TRUE(rules.OnSave());
        const std::string text = Bytes(path);
        const std::string line = text.substr(text.rfind("2035 "));
        EXPECT_NE(line.find(c.written), std::string::npos) << line;
        WxStream back;
        ASSERT_EQ(back.Read(path), 1);
        const WxRecord& r = back.records[0];
        // Lists the fields in the order of the row's values, so that the index from ValueOfColumn
        // serves both.
        const double read[] = {static_cast<double>(r.temperature),
                               static_cast<double>(r.relativeHumidity),
                               r.precipitation,
                               static_cast<double>(r.windSpeed),
                               static_cast<double>(r.windDirection),
                               static_cast<double>(r.cloudCover)};
        EXPECT_NEAR(read[rules.grid.ValueOfColumn(c.col)], c.kept, 1e-12);
    }
    // A stream written with thousandths (the converter's) shows and keeps them.
    WxStream fine = Hourly(At(2035, 7, 1, 14), 2);
    fine.records[0].precipitation = 0.046;
    fine.records[1].precipitation = 0.002;
    // Open leaves filePath alone, so it is emptied for an editor that starts from the stream, and
    // set again before the save.
    rules.filePath.clear();
    Open(std::move(fine));
    EXPECT_NEAR(rules.grid.rows[0].values[WxPrecipitation], 0.046, 1e-12);
    rules.filePath = path;
    ASSERT_TRUE(rules.OnSave());
    WxStream back;
    ASSERT_EQ(back.Read(path), 2);
    EXPECT_NEAR(back.records[0].precipitation, 0.046, 1e-12);
    EXPECT_NEAR(back.records[1].precipitation, 0.002, 1e-12);
}

// A stream the editor wrote, opened and saved without an edit, is the same file: its rain is shown
// and written with the stream's own decimals, hundredths or more.
TEST_F(WxsEditTest, AStreamSavedWithoutAnEditKeepsItsBytes) {
    const std::string head = "RAWS_UNITS: English\r\nRAWS_ELEVATION: 1200\r\nRAWS: 2\r\n"
                             "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\r\n";
    const auto file = [&head](const char* first, const char* second) {
        return head + "2035 \t7 \t1 \t1400 \t  73 \t  30 " + first + " \t   6 \t 180 \t  10\r\n" +
               "2035 \t7 \t1 \t1500 \t  -4 \t  95 " + second + " \t   0 \t 360 \t 100\r\n";
    };
    struct Case {
        std::string text;
        int shownDecimals;
    };
    // The number is what the grid shows, at least thousandths, while the file keeps hundredths in
    // the first case. 1.2000 keeps its closing zeros because 0.0045 needs four decimals and the
    // records of a file share one number of decimals.
    const Case cases[] = {
        {file("  0.13", "  1.00"), 3},
        {file(" 0.046", " 0.002"), 3},
        {file("0.0045", "1.2000"), 4},
        {file("0.0000001", "0.0000000"), 7},
    };
    const std::string path = Temp("unedited.wxs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before OnInit reads it.
        std::ofstream(path, std::ios::binary) << c.text;
        rules.stream.reset(); // a new editor on the file
        rules.filePath = path;
        rules.Attach(&window);
        rules.OnInit();
        EXPECT_EQ(rules.grid.ColumnDecimals(rules.grid.precipCol), c.shownDecimals);
        ASSERT_TRUE(rules.OnSave());
        // The call to front is evaluated only when the check fails, that is when there is a
        // message to show.
        EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();
        EXPECT_EQ(Bytes(path), c.text);
    }
    // Open takes the decimals of the stream it opens.
    const std::string hundredths = Temp("hundredths.wxs");
    std::ofstream(hundredths, std::ios::binary) << cases[0].text;
    ui->paths.push_back(hundredths);
    // The last case left seven decimals in the grid; opening this file has to bring them back to
    // 3.
    rules.OnOpen();
    EXPECT_EQ(rules.grid.ColumnDecimals(rules.grid.precipCol), 3);
}

// A stream with a line that does not read and one cut short: the lines are named when the file
// is opened, and a save over it drops nothing without the user's Yes.
TEST_F(WxsEditTest, LinesThatDoNotReadAreNamedAndNotDroppedWithoutConsent) {
    const std::string path = Temp("damaged.wxs");
    std::string text = "RAWS_UNITS: English\nRAWS_ELEVATION: 5250\nRAWS: 6\n"
                       "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\n";
    for (int h = 0; h < 5; ++h)
        text += "2025 \t8 \t12 \t0" + std::to_string(h) + "00 \t  59 \t  38 " +
                (h == 2 ? "  0.0x0" : "  0.00") + " \t   5 \t 105 \t   5\n";
    text += "2025 \t8 \t12 \t05";
    std::ofstream(path, std::ios::binary) << text;

    rules.filePath = path;
    rules.Attach(&window);
    rules.OnInit();
    EXPECT_EQ(rules.grid.rows.size(), 4u);
    ASSERT_EQ(ui->Messages().size(), 1u);
    const std::string named = ui->Messages()[0];
    EXPECT_NE(named.find("Line 7 cannot be read as a record: 2025 \t8 \t12 \t0200"), std::string::npos)
        << named;
    EXPECT_NE(named.find("Line 10 cannot be read as a record: 2025 \t8 \t12 \t05"), std::string::npos)
        << named;
    EXPECT_NE(named.find("The RAWS: line announces 6 records; 4 could be read."), std::string::npos) << named;

    // Save and Close untouched: the question names the lines; No writes nothing and stays.
    ui->Clear();
    // The grid was not edited, yet the save asks, because the lines that did not read are not in
    // the grid and would be lost.
    ui->messageAnswers = {platform::MsgResult::No};
    EXPECT_FALSE(rules.OnOK());
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find("Line 7 cannot be read"), std::string::npos);
    EXPECT_NE(ui->Messages()[0].find("Save anyway?"), std::string::npos);
    EXPECT_EQ(Bytes(path), text);

    // Save As elsewhere leaves the damaged file as it was, without asking.
    ui->Clear();
    const std::string copy = Temp("copy.wxs");
    ui->paths.push_back(copy);
    // The lines still stand in the file they came from, so a copy elsewhere needs no question.
    EXPECT_TRUE(rules.OnSaveAs());
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(Bytes(path), text);

    // Over the damaged file again (Save As back to it): after the replace question the lines are
    // named once more; Yes writes the grid, and later saves do not ask again.
    ui->paths.push_back(path);
    // The first Yes answers the replace question, the second the one that names the lines.
    ui->messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Yes};
    EXPECT_TRUE(rules.OnSaveAs());
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_NE(ui->Messages()[1].find("Line 10 cannot be read"), std::string::npos);
    WxStream back;
    EXPECT_EQ(back.Read(path), 4);
    EXPECT_FALSE(back.HasReadProblems());
    ui->Clear();
    EXPECT_TRUE(rules.OnSave());
    EXPECT_TRUE(ui->Messages().empty());

    // The editor's Open refuses such a file with the lines named.
    std::ofstream(path, std::ios::binary) << text;
    ui->Clear();
    ui->paths.push_back(path);
    rules.OnOpen();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find("Line 7 cannot be read"), std::string::npos);
}

// A value the reader cannot take as written is named on opening, and a save without an edit asks
// before it writes over it: no value changes that the user did not touch.
TEST_F(WxsEditTest, AValueThatDoesNotReadIsNeverRewrittenUnasked) {
    const std::string head = "RAWS_UNITS: Metric\nRAWS_ELEVATION: 300\nRAWS: 2\n";
    const std::string first = "2024 8 2 1000 20 40 0.004 10 90 0\n";
    struct Case {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {head + first + "2024 8 2 1100 21 40 0.000 10 90 0x\n", 5},
        {head + first + "2024 8 2 1100 21 40 0.000 7.6 90 0\n", 5},
        {head + first + "2024 8 2 1100 21 40 0.000 10 90 0 12\n", 5},
        {"RAWS_UNITS:Metric\nRAWS_ELEVATION: 300\nRAWS: 2\n" + first + "2024 8 2 1100 21 40 0 10 90 0\n", 1},
        {"RAWS_UNITS: Metric\nRAWS_ELEVATION: 12x\nRAWS: 2\n" + first + "2024 8 2 1100 21 40 0 10 90 0\n", 2},
    };
    const std::string path = Temp("kept.wxs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::binary) << c.text;
        ui->Clear();
        rules.stream.reset(); // a new editor on the file
        rules.filePath = path;
        rules.Attach(&window);
        rules.OnInit();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_NE(ui->Messages()[0].find("Line " + std::to_string(c.line) + " "), std::string::npos)
            << ui->Messages()[0];
        ui->Clear();
        ui->messageAnswers = {platform::MsgResult::No};
        EXPECT_FALSE(rules.OnOK());
        EXPECT_NE(ui->Messages().at(0).find("Save anyway?"), std::string::npos) << ui->Messages().at(0);
        EXPECT_EQ(Bytes(path), c.text);
    }
}

// The steps build on one another: the first dialog is cancelled, so there is still no path when
// the spoiled grid is saved, and that save has to be given one.
TEST_F(WxsEditTest, SaveAndCloseAndCancel) {
    Open(Hourly(At(2024, 7, 1, 0), 3));
    // A cancelled save-file dialog keeps the editor open.
    ui->paths.push_back(std::nullopt);
    EXPECT_FALSE(rules.OnOK());
    EXPECT_TRUE(rules.valid);

    // A grid that fails validation: No stays, Yes writes but leaves valid false.
    rules.grid.rows[1].values[WxHumidity] = 150;
    ui->messageAnswers = {platform::MsgResult::No};
    EXPECT_FALSE(rules.OnOK());
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find("\n Save and Close anyway?"), std::string::npos);
    const std::string path = Temp("close.wxs");
    ui->messageAnswers = {platform::MsgResult::Yes};
    ui->paths.push_back(path);
    EXPECT_TRUE(rules.OnOK());
    // The file is written and OnOK lets the editor close, but valid records that the grid did not
    // pass the check.
    EXPECT_FALSE(rules.valid);
    EXPECT_EQ(rules.filePath, path);
    EXPECT_EQ(rules.conditioningStart, At(2024, 7, 1, 0));
    EXPECT_EQ(rules.conditioningEnd, At(2024, 7, 1, 2));

    // A cell edit marks the data changed: Cancel asks, and Cancel stays.
    ui->Clear();
    // The data is not marked as changed at this point, so this Cancel asks nothing; the two
    // questions counted below come from the calls after OnCellEdited.
    EXPECT_EQ(rules.OnCancel(), WxsCloseResult::Cancel);
    rules.OnCellEdited();
    ui->messageAnswers = {platform::MsgResult::Cancel};
    EXPECT_EQ(rules.OnCancel(), WxsCloseResult::Stay);
    ui->messageAnswers = {platform::MsgResult::No};
    EXPECT_EQ(rules.OnCancel(), WxsCloseResult::Cancel);
    EXPECT_EQ(ui->Messages().size(), 2u);

    // A write that cannot open its file keeps the editor open with the message.
    ui->Clear();
    rules.filePath = Temp("missing/dir.wxs");
    // Humidity goes back into its range, or the question about saving an invalid grid would come
    // up and the write error would not be the only message.
    rules.grid.rows[1].values[WxHumidity] = 30;
    EXPECT_FALSE(rules.OnOK());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error opening " + rules.filePath + " as output\n" + rules.filePath +
                                       " could not be written: No such file or directory."});
}

// A refused file leaves the three old rows in the grid; an accepted one replaces the rows, path,
// caption, units, elevation and period together.
TEST_F(WxsEditTest, OpenReplacesTheStreamOnlyWhenValid) {
    Open(Hourly(At(2024, 7, 1, 0), 3));
    const std::string bad = Temp("bad.wxs");
    std::ofstream(bad) << "RAWS: 0\n";
    ui->paths.push_back(bad);
    rules.OnOpen();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"No Records in WXS"});
    EXPECT_EQ(rules.grid.rows.size(), 3u);

    const std::string good = Temp("good.wxs");
    std::ofstream(good) << "RAWS_UNITS: Metric\nRAWS_ELEVATION: 300\nRAWS: 2\n"
                        << "2024 8 2 1000 20 40 0 10 90 0\n2024 8 2 1100 21 40 0 10 90 0\n";
    ui->paths.push_back(good);
    rules.OnOpen();
    ASSERT_EQ(rules.grid.rows.size(), 2u);
    EXPECT_EQ(rules.filePath, good);
    EXPECT_EQ(rules.caption, "Edit WXS File: " + good);
    EXPECT_EQ(rules.units, WxUnitsMetric);
    EXPECT_EQ(rules.elevation, 300);
    EXPECT_EQ(rules.conditioningStart, At(2024, 8, 2, 10));
    EXPECT_EQ(rules.conditioningEnd, At(2024, 8, 2, 11));
    EXPECT_FALSE(rules.modified);
}

TEST_F(WxsEditTest, BurnPeriodsFromBoxes) {
    struct Case {
        std::vector<int> checkedHours; // of 10 July; 24 means 00:00 of 11 July
        std::vector<BurnPeriod> periods;
    };
    // A period is month, day, first hour and the hour after the last, so boxes at 13, 14 and 15
    // give 13 to 16. A gap begins a new period, and so does midnight: 23 and 24 give 23 to 24 on
    // the 10th and 0 to 1 on the 11th.
    const std::vector<Case> cases = {
        {{13, 14, 15}, {{7, 10, 13, 16}}},
        {{13, 15}, {{7, 10, 13, 14}, {7, 10, 15, 16}}},
        {{23, 24}, {{7, 10, 23, 24}, {7, 11, 0, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<OleDateTime> times;
        for (int hour : c.checkedHours)
            times.push_back(At(2024, 7, 10, 0) + platform::OleDateTimeSpan(hour / 24.0));
        EXPECT_EQ(MergeBurnHours(times), c.periods);
    }
    // The parts of an invalid time are -1, and the end hour is the start hour plus one, which
    // gives 0.
    EXPECT_EQ(MergeBurnHours({OleDateTime::MakeInvalid()}), (std::vector<BurnPeriod>{{-1, -1, -1, 0}}));

    // The editor sets the boxes from the periods it is given and hands them back.
    rules.SetBurnPeriods({{7, 10, 13, 16}});
    // Ten rows start at 10:00, so the period from 13 to 16 checks rows 3, 4 and 5. The periods are
    // set before Open, as OnInit turns them into boxes.
    Open(Hourly(At(2024, 7, 10, 10), 10), true);
    std::vector<bool> boxes;
    for (const auto& row : rules.grid.rows)
        boxes.push_back(row.burn);
    EXPECT_EQ(boxes, (std::vector<bool>{false, false, false, true, true, true, false, false, false, false}));
    EXPECT_EQ(rules.grid.rows[4].state, WxRowState::Burning);
    EXPECT_FALSE(rules.endPickersEnabled);
    // With an empty selection only row 5 changes. Without its 15:00 box the period ends at 15.
    rules.OnBurnToggled(5, false, {});
    EXPECT_EQ(rules.GetBurnPeriods(), (std::vector<BurnPeriod>{{7, 10, 13, 15}}));
    WxsEditRules standard;
    EXPECT_TRUE(standard.GetBurnPeriods().empty());
}

TEST_F(WxsEditTest, RecordCommands) {
    Open(Hourly(At(2024, 7, 1, 0), 5));
    // No current row: copy and delete are greyed.
    EXPECT_FALSE(rules.recordMenu.appendCopy || rules.recordMenu.remove || rules.recordMenu.dayCopy);
    EXPECT_TRUE(rules.recordMenu.appendBlank && rules.recordMenu.insert && rules.recordMenu.dayBlank);

    // Insert within an hour of the previous record is refused and names it.
    window.current = 2;
    // Insert puts a record one hour before the current row. Row 2 is 02:00, so the new one would
    // fall on 01:00, which record 2 already holds, and the command is refused.
    rules.OnCommand(ID_INSERT_RECORD);
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Record 2 is already within an hour of 07/01/24 02:00"});
    EXPECT_EQ(rules.grid.rows.size(), 5u);
    // The menu is brought up to date even by a refused command: there is a current row now, so
    // delete is open.
    EXPECT_TRUE(rules.recordMenu.remove);
    // On the first row it inserts the hour before.
    window.current = 0;
    rules.OnCommand(ID_INSERT_RECORD);
    ASSERT_EQ(rules.grid.rows.size(), 6u);
    // An hour before 00:00 on 1 July is 23:00 on 30 June. The old first row moves down with its
    // temperature of 60.
    EXPECT_EQ(rules.grid.rows[0].time, At(2024, 6, 30, 23));
    EXPECT_EQ(rules.grid.rows[1].values[WxTemperature], 60);
    EXPECT_TRUE(rules.modified);
    // No current row: a whole blank day is appended.
    window.current = -1;
    rules.OnCommand(ID_INSERT_RECORD);
    // Six rows and 24 new ones make 30. The last record was 04:00, so the new day begins at 05:00.
    ASSERT_EQ(rules.grid.rows.size(), 30u);
    EXPECT_EQ(rules.grid.rows[6].time, At(2024, 7, 1, 5));

    // Append and copy.
    rules.grid.rows.back().values[WxTemperature] = 77;
    // The copy takes the last record and not the current one, but the command is greyed without a
    // current row, so one is set here.
    window.current = 0;
    rules.OnCommand(ID_APPEND_RECORD_COPY);
    EXPECT_EQ(rules.grid.rows.back().values[WxTemperature], 77);
    EXPECT_EQ(rules.grid.rows.back().time, At(2024, 7, 2, 5));
    rules.OnCommand(ID_APPEND_RECORD_BLANK);
    EXPECT_EQ(rules.grid.rows.back().time, At(2024, 7, 2, 6));
    EXPECT_EQ(rules.grid.rows.back().values[WxTemperature], 0);
}

TEST_F(WxsEditTest, CopyLastDayByStep) {
    struct Case {
        double step;
        int count;
        size_t copied;
    };
    // A day is counted by time and not by rows: 24 records at one hour, 8 at three hours, and all
    // 5 when the stream is shorter than a day.
    for (const Case& c : {Case{1.0, 30, 24}, Case{3.0, 12, 8}, Case{1.0, 5, 5}}) {
        WxsEditRules r;
        FakeWxsWindow w;
        w.current = 0;
        r.stream = std::make_unique<WxStream>(Hourly(At(2024, 7, 1, 0), c.count, c.step));
        r.Attach(&w);
        r.OnInit();
        const OleDateTime last = r.grid.rows.back().time;
        r.OnCommand(ID_APPEND_DAY_COPY);
        ASSERT_EQ(r.grid.rows.size(), static_cast<size_t>(c.count) + c.copied) << c.step;
        // Copies keep their time of day and move one day on, so the last one lies a day after the
        // old last record, in the stream of five records too.
        EXPECT_EQ(r.grid.rows.back().time, last + platform::OleDateTimeSpan(1.0));
        EXPECT_EQ(r.grid.rows.back().values, r.grid.rows[static_cast<size_t>(c.count) - 1].values);
    }
}

TEST_F(WxsEditTest, DeleteEveryRowInvalidatesThePeriod) {
    Open(Hourly(At(2024, 7, 1, 0), 4));
    window.current = 1;
    window.selected = {0, 2};
    // The current row is deleted together with the selected ones, 1 with 0 and 2. Row 3 is left,
    // and both ends of the period move to its time.
    rules.OnCommand(ID_DELETE_RECORD);
    ASSERT_EQ(rules.grid.rows.size(), 1u);
    EXPECT_EQ(rules.grid.rows[0].time, At(2024, 7, 1, 3));
    EXPECT_TRUE(window.selected.empty());
    EXPECT_EQ(rules.conditioningStart, At(2024, 7, 1, 3));
    EXPECT_EQ(rules.conditioningEnd, At(2024, 7, 1, 3));

    window.current = 0;
    rules.OnCommand(ID_DELETE_RECORD);
    EXPECT_TRUE(rules.grid.rows.empty());
    // Without a record the period has no time to take, so both ends turn invalid and the pickers
    // are switched off.
    EXPECT_FALSE(rules.conditioningStart.IsValid());
    EXPECT_FALSE(rules.conditioningEnd.IsValid());
    EXPECT_FALSE(rules.startPickersEnabled || rules.endPickersEnabled);
    EXPECT_FALSE(rules.recordMenu.remove);

    // Graph and bulk edit have nothing to work on.
    rules.OnGraph();
    rules.OnBulkEdit();
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Nothing to graph...", "Nothing to edit..."}));

    // Append on an empty stream asks the record-date dialog; Cancel changes nothing.
    std::vector<bool> asked;
    std::optional<RecordDates> answer;
    // Takes the place of the dialog and notes whether a whole day was asked for. The answer is
    // captured by reference and empty at first, which acts as Cancel; filling it later changes
    // what the next call returns.
    rules.askRecordDates = [&](bool appendDay) {
        asked.push_back(appendDay);
        return answer;
    };
    rules.OnCommand(ID_APPEND_RECORD_BLANK);
    EXPECT_TRUE(rules.grid.rows.empty());
    // 2024 is a leap year: 23 hours after 14:00 on 29 February is 13:00 on 1 March.
    answer = RecordDates{At(2024, 2, 29, 14), 24};
    rules.OnCommand(ID_APPEND_DAY_BLANK);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    ASSERT_EQ(rules.grid.rows.size(), 24u);
    EXPECT_EQ(rules.grid.rows[0].time, At(2024, 2, 29, 14));
    EXPECT_EQ(rules.grid.rows[23].time, At(2024, 3, 1, 13));
    EXPECT_TRUE(rules.startPickersEnabled);
}

TEST(RecordDate, CountPresetHourAndRange) {
    platform::ScopedRecordingUi ui;
    RecordDateRules plain;
    // Start drops the minutes, so 14:37 offers 14:00. The preset count is 1 for a single record
    // and 24 for a day.
    plain.Start(At(2024, 7, 1, 14, 37));
    EXPECT_EQ(plain.recordCount, 1);
    EXPECT_EQ(plain.initialTime, At(2024, 7, 1, 14));

    RecordDateRules day;
    day.appendDay = true;
    day.Start(At(2024, 7, 1, 14, 37));
    EXPECT_EQ(day.recordCount, 24);

    // Whole numbers outside 1 to 24 get the message with the limits, text that is no number the
    // shorter one. A refusal leaves recordCount as it was.
    for (const char* refused : {"0", "25", "x", ""})
        EXPECT_FALSE(day.TakeValues(refused, 2024, 2, 29, 14, 0)) << refused;
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"Please enter an integer between 1 and 24.",
                                        "Please enter an integer between 1 and 24.",
                                        "Please enter an integer.", "Please enter an integer."}));
    EXPECT_EQ(day.recordCount, 24);
    EXPECT_TRUE(day.TakeValues(" 12 ", 2024, 2, 29, 14, 0));
    EXPECT_EQ(day.Result().count, 12);
    EXPECT_TRUE(day.Result().start.IsValid());
    EXPECT_EQ(day.Result().start, At(2024, 2, 29, 14));
    // 29 February 2023 does not exist, yet the values are taken; the start comes back invalid, so
    // a caller has to check it.
    EXPECT_TRUE(day.TakeValues("3", 2023, 2, 29, 14, 0));
    EXPECT_FALSE(day.Result().start.IsValid());
}

// The ranges a typed value is marked against are those of the stream's check, by units.
TEST(WxCUGRulesRanges, ValuesOutsideTheStreamChecksRanges) {
    WxCUGRules rules;
    rules.SetUp();
    struct Case {
        int col;
        double value;
        int units;
        bool inRange;
    } cases[] = {
        {rules.tempCol, 140, 0, true},       {rules.tempCol, 141, 0, false},
        {rules.tempCol, 61, 1, false},       {rules.tempCol, -76, 0, true},
        {rules.rhCol, 0, 0, false},          {rules.rhCol, 100, 1, true},
        {rules.rhCol, 150, 0, false},        {rules.precipCol, 20, 0, true},
        {rules.precipCol, 21, 0, false},     {rules.precipCol, 508, 1, true},
        {rules.windSpeedCol, 100, 0, false}, {rules.windSpeedCol, 159, 1, true},
        {rules.windDirCol, 361, 0, false},   {rules.cloudCol, -1, 0, false},
        {rules.dateCol, -5000, 0, true},
    };
    for (const Case& c : cases) {
        // The ranges follow metricUnits alone: a temperature of 61 fails in metric, while 140
        // passes in English. The date column has no range, so -5000 passes there.
        rules.metricUnits = c.units;
        EXPECT_EQ(rules.ValueInRange(c.col, c.value), c.inRange) << c.col << " " << c.value << " " << c.units;
    }
}
