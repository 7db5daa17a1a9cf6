// The landscape critique: histogram binning, frequency order, chart geometry on a recording canvas,
// and the PDF and HTML reports of small landscapes written by the test.

#include "DocFixtures.h"
#include "GreyJpeg.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/CritiqueCharts.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/CFormat.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;

std::string Shell(const std::string& command) {
    return testfiles::CommandOutput(command);
}

// The shell's exit status gives the answer and its output is thrown away. The name goes into the
// command unquoted, so it must be a plain word.
bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Chart pictures as plain grey JPEGs of the asked size (the wx maker is tested under Xvfb).
} // namespace

TEST(Critique, HistogramBinsTakeValuesAtOrBelowTheirBound) {
    // The first bound is also the no-data value, which gives bin 0 to missing cells alone. A value
    // belongs to the first bin whose bound it does not exceed: -5 and 10 fall in bin 1, 10.5 in
    // bin 2. Values past the last bound, such as 1000, stay in the last bin instead of being
    // dropped.
    const double bounds[] = {-9999, 10, 20, 30};
    ValueHistogram histogram(4, bounds, -9999);
    const struct {
        double value;
        int bin;
    } cases[] = {{-9999, 0}, {-5, 1}, {10, 1}, {10.5, 2}, {20, 2}, {30, 3}, {1000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(histogram.BinOf(c.value), c.bin) << c.value;
    for (const auto& c : cases)
        histogram.AddValue(c.value);
    EXPECT_EQ(histogram.Count, 7);
    // No data counts in Count and in bin 0 but not in ValidCount, hence 7 values of which 6 are
    // valid.
    EXPECT_EQ(histogram.ValidCount, 6);
    EXPECT_EQ(histogram.Counts, (std::vector<int32_t>{1, 2, 2, 2}));

    // A layer with nothing but no data: the valid count and sum must stay 0, so -9999 never leaks
    // into a mean.
    ValueHistogram empty(4, bounds, -9999);
    for (int i = 0; i < 5; ++i)
        empty.AddValue(-9999);
    EXPECT_EQ(empty.Counts[0], 5);
    EXPECT_EQ(empty.ValidCount, 0);
    EXPECT_EQ(empty.ValidSum, 0);

    // The larger count sorts first, so 9 before 3 is negative. Equal counts compare as 0 although
    // their second members differ, so the comparison itself does not order ties.
    EXPECT_LT(CompareClassFrequency({9, 0}, {3, 1}), 0);
    EXPECT_GT(CompareClassFrequency({3, 0}, {9, 1}), 0);
    EXPECT_EQ(CompareClassFrequency({3, 0}, {3, 1}), 0);
}

// The top is a whole number above the largest value and need not be a multiple of the step: 42
// gives steps of 10 and a top of 46. A largest value of 0 still gets a top of 1, which keeps the
// axis from having no height.
TEST(Critique, ChartAxisStepsAndTops) {
    const struct {
        double largest;
        double step;
        int top;
    } cases[] = {{42, 10, 46}, {0.5, 0.2, 1}, {0, 0.2, 1}, {61, 20, 67}, {16, 5, 17}, {6, 2, 7}, {2, 1, 3}};
    for (const auto& c : cases) {
        const ChartAxis axis = ComputeChartAxis(c.largest);
        // The steps are compared exactly, so 0.2 must come out as that very double and not as a
        // sum or product that lands close to it.
        EXPECT_EQ(axis.step, c.step) << c.largest;
        EXPECT_EQ(axis.top, c.top) << c.largest;
    }
}

namespace {

// Keeps the order of drawing, which the comparisons with whole lists of labels depend on.
std::vector<std::string> Texts(const RecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const RecordingCanvas::Op& op : canvas.ops)
        if (op.kind == "Text")
            texts.push_back(op.text);
    return texts;
}

// Gives the height of the first text that matches, or -1 when it was never drawn. A label drawn
// more than once is judged by its first place only.
double TextY(const RecordingCanvas& canvas, const std::string& text) {
    for (const RecordingCanvas::Op& op : canvas.ops)
        if (op.kind == "Text" && op.text == text)
            return op.points[0].y;
    return -1;
}

// The first bar has the largest value and the others half of it: Bars(3, 42) gives 42, 21 and 21.
// The labels begin with "b" so that tests can tell them from the numbers on the value axis.
HistogramChart Bars(int n, double largest) {
    HistogramChart chart;
    chart.title = "Elevation";
    chart.verticalLabel = "Percent";
    chart.horizontalLabel = "Meters";
    for (int i = 0; i < n; ++i) {
        chart.values.push_back(i == 0 ? largest : largest / 2);
        chart.labels.push_back(platform::Format("b%d", i));
    }
    return chart;
}

} // namespace

TEST(Critique, ChartValueLabelsAndBarLabelRows) {
    RecordingCanvas big(495, 350);
    DrawHistogramChart(big, Bars(3, 42), 495, 350);
    std::vector<std::string> values;
    // Texts of at most two characters that do not begin with "b" are the axis numbers; the title
    // and axis labels are longer. Numbers of 100 or more would be missed, so the data has to stay
    // below that.
    for (const std::string& text : Texts(big))
        if (text.size() <= 2 && text[0] != 'b')
            values.push_back(text);
    // With a largest value of 42 the step is 10 and the top 46, so 40 is the last label that fits.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "10", "20", "30", "40"}));
    bool vertical = false;
    for (const RecordingCanvas::Op& op : big.ops)
        vertical |= op.text == "Percent" && op.vertical;
    EXPECT_TRUE(vertical);

    RecordingCanvas small(300, 350);
    DrawHistogramChart(small, Bars(3, 0.5), 300, 350);
    values.clear();
    for (const std::string& text : Texts(small))
        if (text == "0" || text == "1")
            values.push_back(text);
    // A largest value of 0.5 has a step of 0.2. The three zeros match labels at 0, 0.2 and 0.4
    // printed without decimals, and no "1" may appear above them.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "0", "0"}));

    RecordingCanvas none(300, 350);
    // A chart without values has no largest value to scale by, yet it must still draw its axis.
    DrawHistogramChart(none, HistogramChart{}, 300, 350);
    EXPECT_NE(TextY(none, "0"), -1);

    // Twelve bars: the odd bars' labels stand on a lower row; eleven stand on one row.
    RecordingCanvas twelve(600, 350);
    DrawHistogramChart(twelve, Bars(12, 30), 600, 350);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TextY(twelve, platform::Format("b%d", i)), TextY(twelve, i % 2 ? "b1" : "b0")) << i;
    // Canvas y grows downwards, so the larger y is the lower row.
    EXPECT_GT(TextY(twelve, "b1"), TextY(twelve, "b0"));
    RecordingCanvas eleven(600, 350);
    DrawHistogramChart(eleven, Bars(11, 30), 600, 350);
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(TextY(eleven, platform::Format("b%d", i)), TextY(eleven, "b0")) << i;

    // Bars: grey interiors from the bar's height down to the axis.
    int bars = 0;
    // Only solid rectangles in this grey count; hollow outlines and fills of other colours are
    // passed over.
    for (const RecordingCanvas::Op& op : big.ops)
        if (op.kind == "Rectangle" && op.brush.colour == 0x7D7D7D && !op.brush.hollow)
            ++bars;
    EXPECT_EQ(bars, 3);
}

// Reports -----------------------------------------------------------------------------------

namespace {

// Gives each test its own scratch folder, host and document, and sets the chart maker, GDAL option
// and theme folder around it. Those three settings belong to the whole process, not to the
// fixture, so TearDown has to undo them or they would carry over into later tests.
class CritiqueReports : public ::testing::Test {
protected:
    void SetUp() override {
        SetThemeTempFolder(folder.Path());
        SetChartImageMaker(GreyJpeg);
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    }
    void TearDown() override {
        SetChartImageMaker({});
        // A null value unsets the option, which returns GDAL to its default.
        CPLSetConfigOption("GDAL_PAM_ENABLED", nullptr);
        SetThemeTempFolder("");
    }
    // 10 x 12 cells; fuel models from the column: models 101, 102, 103 over 5, 4 and 3 columns.
    void Load(int bands, int models, const std::string& wkt = "", const std::string& name = "land.lcp") {
        LcpSpec spec;
        spec.bands = bands;
        spec.rows = 10;
        spec.columns = 12;
        spec.prjWkt = wkt;
        path = folder.File(name);
        // The fill gets band, row and column counted from 0. Elevation runs from 1000 to 1101 over
        // the 10 x 12 cells, and the bands from 4 on are constant.
        WriteLcp(path, spec, [models](int band, int row, int column) {
            switch (band) {
            case 0:
                return 1000 + row * 10 + column;
            case 1:
                return column * 2;
            case 2:
                return (row * 37 + column * 11) % 360;
            // For three models the stripes hold 50, 40 and 30 cells; the counts differ, so the
            // order by frequency has no ties. Any other number runs through the models cell by
            // cell: with 25, the 120 cells give models 1 to 20 five cells each and models 21 to 25
            // four.
            case 3:
                if (models == 3)
                    return column < 5 ? 101 : column < 9 ? 102 : 103;
                return 1 + (row * 12 + column) % models;
            case 4:
                return 40;
            case 5:
                return 150;
            case 6:
                return 20;
            case 7:
                return 12;
            default:
                return 0;
            }
        });
        // A fatal failure here leaves only this function; the body of the calling test still runs
        // on.
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        ASSERT_NE(doc.ActiveArea, nullptr);
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string path;
    // Declared before the document, which holds a pointer to it, so that the host is destroyed
    // after it. The same order keeps the scratch folder in place until the document is gone.
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
};

// Reads the number after "Pages:" in pdfinfo's output; the 6 skips that word and its colon, and
// atoi skips the spaces that follow. Returns -1 when there is no such line, as when the tool
// cannot read the file.
int PdfPages(const std::string& pdf) {
    const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

} // namespace

TEST_F(CritiqueReports, PdfOfThreeFuelModelsWithCrownLayers) {
    Load(8, 3);
    const std::string pdf = folder.File("critique.pdf");
    const std::string image = folder.File("chart.jpg");
    std::vector<int> widths;
    ASSERT_EQ(doc.WriteCritiquePdf(pdf, image, &widths), 1);
    // The charts pass through this picture file, which must be gone once the report is done.
    EXPECT_FALSE(fs::exists(image));
    ASSERT_GE(widths.size(), 4u);
    // Three models and no data make 4 values. At 30 points each they would need only 120, but the
    // chart stays 300 wide.
    EXPECT_EQ(widths[3], 300); // the fuels chart of 4 values

    // The headings are looked up as literal PDF strings, which stand in parentheses. This works
    // only while the page contents are written uncompressed.
    const std::string text = ReadFile(pdf);
    const size_t summary = text.find("(Summary)");
    const size_t distributions = text.find("(Data Theme Value Distributions)");
    const size_t first = text.find("(Fuel Model 101 Data Theme Value Distributions)");
    const size_t second = text.find("(Fuel Model 102 Data Theme Value Distributions)");
    const size_t third = text.find("(Fuel Model 103 Data Theme Value Distributions)");
    EXPECT_NE(summary, std::string::npos);
    EXPECT_NE(distributions, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second); // decreasing cell count: 50, 40, 30 cells
    EXPECT_LT(second, third);
    EXPECT_NE(text.find("No Projection information"), std::string::npos);
    EXPECT_EQ(text.find("North Alignment Convergence Angle"), std::string::npos);

    // The checks above need no tools, so a machine without poppler skips only the page count and
    // the rendering.
    if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(PdfPages(pdf), 17);
    const std::string prefix = folder.File("page");
    // A resolution of 20 dpi keeps the rendering quick and is enough to tell a blank page from a
    // filled one. The files get the prefix "page", which the loop below looks for.
    ASSERT_EQ(std::system(("pdftoppm -r 20 -png '" + pdf + "' '" + prefix + "'").c_str()), 0);
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind("page", 0) == 0) {
            ++pages;
            // A page with text or a chart is not all white.
            const std::string mean =
                Shell("identify -format '%[fx:minima]' '" + entry.path().string() + "' 2>/dev/null");
            // The value compared is that of the darkest pixel, from 0 for black to 1 for white, so
            // a blank page gives 1 and fails. Without ImageMagick the output is empty and the page
            // is only counted.
            if (!mean.empty()) {
                EXPECT_LT(std::atof(mean.c_str()), 0.99) << entry.path();
            }
        }
    EXPECT_EQ(pages, 17);
}

TEST_F(CritiqueReports, PdfWithoutCrownLayersHasNoEmptyPages) {
    Load(
        5, 3,
        "PROJCS[\"NAD83 / UTM zone 11N\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS "
        "1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_"
        "meridian\",-117],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER["
        "\"false_northing\",0],UNIT[\"metre\",1]]");
    const std::string pdf = folder.File("critique.pdf");
    ASSERT_EQ(doc.WriteCritiquePdf(pdf, folder.File("chart.jpg")), 1);
    const std::string text = ReadFile(pdf);
    // The angle is expected only if the document accepted the projection that was written beside
    // the landscape.
    if (doc.HasProjection()) {
        EXPECT_NE(text.find("North Alignment Convergence Angle"), std::string::npos);
    }
    if (HaveTool("pdfinfo")) {
        // The same three models took 17 pages with the crown layers; their pages must vanish here,
        // not stay behind blank.
        EXPECT_EQ(PdfPages(pdf), 10);
    }
}

TEST_F(CritiqueReports, TheFuelsChartWidthFollowsTheNumberOfValues) {
    // The 25 models and no data make 26 values on the fuels chart.
    Load(5, 25);
    std::vector<int> widths;
    ASSERT_EQ(doc.WriteCritiquePdf(folder.File("many.pdf"), folder.File("chart.jpg"), &widths), 1);
    ASSERT_GE(widths.size(), 4u);
    EXPECT_EQ(widths[3], 495); // the page limit; 30 points a value would give 780
}

TEST_F(CritiqueReports, AReportFailsWhenNoChartCanBeMade) {
    Load(5, 3);
    // Takes away the maker that SetUp installed, so the first chart cannot be drawn.
    SetChartImageMaker({});
    const std::string pdf = folder.File("failed.pdf");
    EXPECT_EQ(doc.WriteCritiquePdf(pdf, folder.File("chart.jpg")), 0);
    // A failed report must not leave a partial PDF behind.
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(CritiqueReports, HtmlTablesEscapingAndPercentages) {
    // The file name holds the three characters that HTML has to escape, and the report prints it
    // in its heading.
    Load(5, 3, "", "land<b>&.lcp");
    const std::string html = folder.File("critique.html");
    ASSERT_EQ(doc.WriteCritiqueHtml(html), 1);
    const std::string text = ReadFile(html);
    EXPECT_NE(text.find("<h1>Landscape File: " + folder.Path() + "/land&lt;b&gt;&amp;.lcp</h1>\r\n"),
              std::string::npos);
    // The page has <b> tags of its own, but this sequence can come only from the raw file name, so
    // it must appear nowhere.
    EXPECT_EQ(text.find("<b>&."), std::string::npos);
    // Every line ends with CR LF.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << at;

    // Rows are counted from the caption to the end of its table, one for each layer. A missing
    // caption makes the searches fail and leaves the count at 0.
    const size_t present = text.find("<caption><b>Themes Present</b></caption>");
    const size_t presentEnd = text.find("</table>", present);
    size_t rows = 0;
    for (size_t at = text.find("<tr><td>", present); at < presentEnd; at = text.find("<tr><td>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 5u);
    EXPECT_NE(text.find("<p>No Projection Information</p>"), std::string::npos);
    // Unlike the PDF, the HTML report keeps this heading when there is no projection.
    EXPECT_NE(text.find("<br><b>Convergence Angle:</b><p>"), std::string::npos);
    // No cell is no data: the "ND" rows divide by a count of 0 nowhere, but show 0.00.
    EXPECT_NE(text.find("<tr><td><b>ND</b></td><td><b>ND</b></td><td align=\"right\">0</td><td "
                        "align=\"right\">0.00</td><td align=\"right\">0.00</td></tr>"),
              std::string::npos);
    // The fuels table lists the models by count, "ND" (no cell) last.
    const size_t fuels = text.find("<caption><b>Fuels Distribution</b></caption>");
    ASSERT_NE(fuels, std::string::npos);
    // Each search starts at the fuels caption, so that a like row in an earlier table cannot
    // match.
    const size_t m101 = text.find("<tr><td><b>101</b></td><td>50</td>", fuels);
    const size_t m102 = text.find("<tr><td><b>102</b></td><td>40</td>", fuels);
    const size_t m103 = text.find("<tr><td><b>103</b></td><td>30</td>", fuels);
    const size_t nd = text.find("<tr><td><b>ND</b></td><td>0</td><td>0.00</td><td>0.00</td></tr>", fuels);
    ASSERT_NE(m101, std::string::npos);
    // Checking the first and last rows is enough: if 102 or 103 were missing, its position would
    // be npos and one of the comparisons below would fail.
    ASSERT_NE(nd, std::string::npos);
    EXPECT_LT(m101, m102);
    EXPECT_LT(m102, m103);
    EXPECT_LT(m103, nd);
    EXPECT_NE(text.find("<h3>Fuel Model 101 Distributions</h3>"), std::string::npos);
    // No data has a row in the table but must not get a section as if it were a fuel model.
    EXPECT_EQ(text.find("Fuel Model -9999"), std::string::npos);
}

TEST_F(CritiqueReports, HtmlListsTheCrownLayers) {
    Load(8, 3);
    const std::string html = folder.File("critique.html");
    ASSERT_EQ(doc.WriteCritiqueHtml(html), 1);
    const std::string crowned = ReadFile(html);
    const size_t begin = crowned.find("<caption><b>Themes Present</b></caption>");
    const size_t end = crowned.find("</table>", begin);
    size_t rows = 0;
    for (size_t at = crowned.find("<tr><td>", begin); at < end; at = crowned.find("<tr><td>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 8u);
    // All eight layers are covered, so the note on layers left out must not appear.
    EXPECT_EQ(crowned.find("not critiqued"), std::string::npos);
}

// A ten-layer landscape: the two ground-fuel layers the critique leaves out are named.
TEST_F(CritiqueReports, LayersBeyondTheEightAreNamed) {
    Load(10, 3);
    const std::string html = folder.File("critique.html");
    ASSERT_EQ(doc.WriteCritiqueHtml(html), 1);
    const std::string text = ReadFile(html);
    // The expected names come from the loaded themes. A missing theme gives "?", which makes the
    // search below fail instead of dereferencing null.
    const std::string duff = doc.GetThemeByType(8) ? doc.GetThemeByType(8)->Name : "?";
    const std::string woody = doc.GetThemeByType(9) ? doc.GetThemeByType(9)->Name : "?";
    EXPECT_NE(text.find("<p><b>Also in the landscape, not critiqued:</b> " + duff + ", " + woody + "</p>"),
              std::string::npos)
        << text.substr(0, 3000);
}

TEST_F(CritiqueReports, PerModelCountsInOnePassMatchTheSingleModelDistributions) {
    Load(8, 3);
    CTheme* fuel = doc.GetThemeByType(3);
    CTheme* elevation = doc.GetThemeByType(0);
    const CThemeLegendData* legend = doc.ActiveArea->GetLegendDataByType(0);
    ASSERT_TRUE(fuel && elevation && legend);
    const CellRect rect = doc.ActiveArea->FindLandscapeCellRect();
    // Neither in numeric order nor in order of frequency, so the results must follow the list as
    // given.
    const std::vector<int> models{102, 101, 103};
    const std::vector<LayerDistribution> together =
        DistributeLayerByFuel(*elevation, *legend, rect, *fuel, models);
    ASSERT_EQ(together.size(), 3u);
    for (size_t i = 0; i < models.size(); ++i) {
        const LayerDistribution alone = DistributeLayer(*elevation, *legend, rect, models[i], fuel);
        EXPECT_EQ(together[i].counts, alone.counts) << models[i];
        EXPECT_EQ(together[i].count, alone.count);
        EXPECT_EQ(together[i].validCount, alone.validCount);
        EXPECT_EQ(together[i].labels, alone.labels);
    }
    // Model 101 is second in the list and covers 5 columns of 10 rows. The fixed number guards
    // against both functions being wrong in the same way.
    EXPECT_EQ(together[1].count, 50);
}
