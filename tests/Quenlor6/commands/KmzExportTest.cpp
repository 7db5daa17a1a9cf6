// The KMZ exports through their commands, read back the way outside clients read them: the zip
// listing, GDAL's LIBKML driver (ogrinfo), the PNG members through /vsizip/, and doc.kml parsed
// as XML.

#include "DocFixtures.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommandWiring.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/KmzExport.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <proj.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Error output is merged into the result, so a tool's complaint, or the shell's when the tool is
// absent, shows up in the failed check instead of being lost.
std::string RunCommand(const std::string& command) {
    return testfiles::CommandOutput(command + " 2>&1");
}

// Single quotes keep the shell from acting on spaces and ampersands. The path must not contain a
// single quote itself.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// Lists the archive's entries in directory order, one name a line, so callers can check order as
// well as presence.
std::vector<std::string> Members(const std::string& kmz) {
    std::vector<std::string> names;
    std::string listing = RunCommand("unzip -Z1 " + Quote(kmz));
    size_t start = 0;
    while (start < listing.size()) {
        const size_t end = listing.find('\n', start);
        // Without a further newline end is npos, and substr cuts the oversized count down to the
        // rest of the text.
        names.push_back(listing.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // An ordinary final newline leaves no empty name, since the loop stops at listing.size():
    // "a\nb\n" gives a and b. This drops the name left by a blank last line.
    if (!names.empty() && names.back().empty())
        names.pop_back();
    return names;
}

// Returns an empty string when the archive or the entry cannot be read; the callers' XML parse
// then fails and stops the test.
std::string DocKml(const std::string& kmz) {
    platform::ZipArchive zip;
    std::vector<uint8_t> bytes;
    if (!zip.Open(kmz, platform::ZipArchive::Mode::Read) || !zip.ReadEntry(zip.FindEntry("doc.kml"), bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

// Layer name -> feature count, as ogrinfo lists them.
std::map<std::string, int> OgrLayers(const std::string& kmz) {
    std::map<std::string, int> layers;
    const std::string out = RunCommand("ogrinfo -ro -al -so -oo LIBKML " + Quote(kmz));
    // The lines between are skipped lazily, so a name pairs with the nearest count after it. If a
    // name occurs twice, the map keeps the last count.
    std::regex layer("Layer name: ([^\n]*)\n(?:[^\n]*\n)*?Feature Count: (-?[0-9]+)");
    for (std::sregex_iterator it(out.begin(), out.end(), layer), end; it != end; ++it)
        layers[(*it)[1]] = std::stoi((*it)[2]);
    return layers;
}

class KmzExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The working folder lies inside the scratch folder and has to exist before themes write
        // to it; the landscape test lists it afterwards for leftovers.
        fs::create_directories(temp);
        SetThemeTempFolder(temp);
    }
    // The setting lives outside the fixture, so it is undone here instead of still naming this
    // test's scratch folder when the next test runs.
    void TearDown() override { SetThemeTempFolder(""); }

    // A 10-layer landscape of 16 x 12 cells in UTM 11; a 3 x 3 block of missing fuel at the top left.
    void Load(const std::string& name = "ridge.lcp") {
        LcpSpec spec;
        spec.bands = 10;
        spec.rows = 12;
        spec.columns = 16;
        spec.west = 500000;
        spec.north = 3800000;
        spec.prjWkt = Utm11Wkt();
        path = folder.File(name);
        // Band 3 is fuel: -9999 for rows and columns 1 to 3, otherwise 101 to 103 by column, so
        // column 10 gives 102. Other bands vary by cell: band 0 at row 2, column 5 is 10 + 2 + 5 =
        // 17.
        WriteLcp(path, spec, [](int band, int row, int column) {
            if (band == 3)
                return row >= 1 && row <= 3 && column >= 1 && column <= 3 ? -9999 : 101 + column % 3;
            return 10 * (band + 1) + row + column;
        });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        area = doc.ActiveArea;
        ASSERT_NE(area, nullptr);
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Initialised from folder, so it must stay declared after it; in the same way doc must follow
    // host.
    std::string temp = folder.File("work");
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    std::string path;
    CQuenlor2WorkArea* area = nullptr;
};

TEST_F(KmzExport, LandscapePackageOpensInOutsideClients) {
    Load();
    const std::string kmz = folder.File("out.kmz");
    // The command takes no path argument. It gets the file name through the UI, which answers with
    // this queued path.
    ui->paths.push_back(kmz);
    OnCreateLandscapeKmz(doc, *area);
    // The streamed front() is evaluated only if the check fails, which is when there is a message
    // to read.
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();

    std::vector<std::string> expected = {"Images/", "Images/qnl.png"};
    for (int type = 0; type <= 8; ++type) {
        ASSERT_NE(doc.GetThemeByType(type), nullptr) << type;
        // Spaces are dropped from the layer's name, so "Fuel Model" becomes Images/FuelModel.png.
        // The legend follows its picture with "Legend" added before the extension.
        expected.push_back(KmzImageMemberName(doc.GetThemeByType(type)->Name));
        expected.push_back(KmzImageMemberName(doc.GetThemeByType(type)->Name, {}, "Legend"));
    }
    expected.push_back("doc.kml");
    // Comparing whole vectors fixes the order and rules out extra entries: 2 + 9 x 2 + 1 = 21
    // members.
    EXPECT_EQ(Members(kmz), expected);
    // A user who is not root can extract it: the Images folder is a folder one may enter.
    const std::string listing = RunCommand("zipinfo " + Quote(kmz));
    EXPECT_TRUE(std::regex_search(listing, std::regex("\\ndrwxr-xr-x .* Images/\\n"))) << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex("\\n-rw-r--r-- .* doc\\.kml\\n"))) << listing;

    // LIBKML: the document layer, the layer folder and one folder per layer with its ground overlay.
    const std::map<std::string, int> found = OgrLayers(kmz);
    // The map counts distinct names: 2 + 9 = 11. Two layers with the same name would merge and
    // make this fail.
    EXPECT_EQ(found.size(), 11u) << RunCommand("ogrinfo -ro -so " + Quote(kmz));
    EXPECT_EQ(found.count("LCP Layers"), 1u);
    for (int type = 0; type <= 8; ++type) {
        const std::string name = doc.GetThemeByType(type)->Name;
        ASSERT_EQ(found.count(name), 1u) << name;
        EXPECT_EQ(found.at(name), 1) << name;
    }
    // The landscape has ten bands, but nine layers are exported; this one must appear neither as a
    // layer nor in the text.
    EXPECT_EQ(found.count("Coarse Woody Fuels"), 0u);

    // doc.kml is well-formed; the document name is the landscape's file name and the area's name.
    const std::string text = DocKml(kmz);
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* document = xml.FirstChildElement("kml")->FirstChildElement("Document");
    EXPECT_STREQ(document->FirstChildElement("name")->GetText(), ("ridge.lcp - " + area->Name).c_str());
    EXPECT_EQ(text.find("Coarse Woody"), std::string::npos);
    // Only the Fuel Model folder is visible.
    EXPECT_NE(text.find("<name>Fuel Model</name>\n\t\t\t\t<visibility>1</visibility>"), std::string::npos);
    // These searches match the exact newline and tabs, so a change of indentation in the writer
    // breaks them even if the KML means the same.
    EXPECT_NE(text.find("<name>Elevation</name>\n\t\t\t\t<visibility>0</visibility>"), std::string::npos);

    // The fuel picture: RGBA of the warp's size, clear at missing fuel, opaque elsewhere.
    const std::string png = "/vsizip/" + kmz + "/Images/FuelModel.png";
    GDALDataset* picture = GDALDataset::Open(png.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetRasterCount(), 4);
    EXPECT_EQ(picture->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
    // [\s\S] is used because a dot does not match a newline in this regex grammar. The lazy repeat
    // stops at the first box after the name, which is the fuel layer's own.
    const std::regex box("<name>Fuel Model</name>[\\s\\S]*?<north>([-0-9.]+)</north>\\s*<south>([-0-9.]+)</"
                         "south>\\s*<east>([-0-9.]+)</east>\\s*<west>([-0-9.]+)</west>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, box));
    const double north = std::stod(m[1]), south = std::stod(m[2]), east = std::stod(m[3]),
                 west = std::stod(m[4]);
    // CRS84 puts longitude first, so xy.x below is longitude and xy.y latitude. EPSG:4326 has
    // latitude first and would swap them.
    PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:32611", "OGC:CRS84", nullptr);
    ASSERT_NE(pj, nullptr);
    // Finds the picture's alpha over the centre of a landscape cell. Row 2, column 2 has its
    // centre at 500075, 3799925; that is turned into longitude and latitude, then into a fraction
    // of the overlay's box, then into a pixel. Rows count down from the north edge, hence north
    // minus latitude.
    auto alphaAt = [&](int row, int column) {
        const PJ_COORD lonLat = proj_trans(
            pj, PJ_FWD, proj_coord(500000 + (column + 0.5) * 30, 3800000 - (row + 0.5) * 30, 0, 0));
        const int x = static_cast<int>((lonLat.xy.x - west) / (east - west) * picture->GetRasterXSize());
        const int y = static_cast<int>((north - lonLat.xy.y) / (north - south) * picture->GetRasterYSize());
        // Neither 0 nor 255, so a failed read cannot pass for an expected value.
        uint8_t alpha = 7;
        EXPECT_EQ(picture->GetRasterBand(4)->RasterIO(GF_Read, x, y, 1, 1, &alpha, 1, 1, GDT_Byte, 0, 0),
                  CE_None);
        return alpha;
    };
    // Row 2, column 2 is in the block of missing fuel; row 8, column 10 has fuel 102.
    EXPECT_EQ(alphaAt(2, 2), 0);
    EXPECT_EQ(alphaAt(8, 10), 255);
    // alphaAt captures pj and picture by reference, so both are released after its last call.
    proj_destroy(pj);
    GDALClose(picture);

    // No working file is left behind, nor a side file of one.
    for (const auto& entry : fs::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename().string().find(".tif"), std::string::npos) << entry.path();
}

// A run given flow paths, an arrival contour, wind vectors and one output grid, built directly.
TEST_F(KmzExport, RunPackageListsItsOverlaysAndOutputs) {
    // The ampersand in the file name has to come out as r&amp;d.lcp in the summary checked below.
    Load("r&d.lcp");
    auto* run = new CRun;
    run->name = "A & B <1>";
    run->analysisArea = area;
    run->document = &doc;
    area->Runs.push_back(run);

    auto* flow = new CVectorTheme;
    flow->Name = "Flow Paths";
    flow->ShapeType = 3;
    auto shape = std::make_unique<VectorShape>();
    shape->Type = 3;
    // Part starts index into X and Y: points 0 and 1 form one part, 2 and 3 another, and nothing
    // joins 500105 to 500200.
    shape->PartStarts = {0, 2};
    shape->X = {500030, 500105, 500200, 500230}; // the first segment is 2.5 cells long
    shape->Y = {3799700, 3799700, 3799800, 3799900};
    flow->Shapes.push_back(std::move(shape));
    // A null entry among the shapes must be passed over; Flow Paths is still expected to hold one
    // feature.
    flow->Shapes.push_back(nullptr);
    run->mttFlowPaths = Owned<CVectorTheme>(flow);

    // Where the fires of a random-ignition run started.
    auto* fires = new CVectorTheme;
    fires->Name = "Random Ignitions";
    fires->ShapeType = 1;
    // Red sits in the low byte here. KML writes alpha, blue, green, red, so the style is expected
    // to say ff0000ff; reading this value as RGB would give blue.
    fires->PointColor = 0x0000FF;
    fires->PointWidth = 5;
    for (int i = 0; i < 3; ++i) {
        auto point = std::make_unique<VectorShape>();
        point->Type = 1;
        point->PartStarts = {0};
        point->X = {500100.0 + 60 * i};
        point->Y = {3799800.0 - 30 * i};
        fires->Shapes.push_back(std::move(point));
    }
    run->mttIgnitionPoints = Owned<CVectorTheme>(fires);

    auto* contour = new CContourTheme;
    contour->Lines = {{10, {{500100, 3799800}, {500200, 3799800}}},
                      {20, {{500100, 3799750}, {500150, 3799700}}}};
    run->arrivalContour = Owned<CContourTheme>(contour);

    auto* wind = new CWindVectorTheme;
    wind->Name = "Wind Vectors";
    // Same extent as the landscape: 16 x 30 = 480 m wide and 12 x 30 = 360 m high, so East is
    // 500480 and South 3799640.
    wind->West = 500000;
    wind->East = 500000 + 16 * 30;
    wind->North = 3800000;
    wind->South = 3800000 - 12 * 30;
    wind->Rows = 12;
    wind->Cols = 16;
    wind->Gridded = true;
    wind->Visible = true;
    wind->Maximum = 20;
    // Row 0 is the southernmost: its centres lie at South + 15 = 3799655. A float still holds
    // these northings exactly, since its step at this size is 0.25.
    for (int r = 0; r < 12; ++r) {
        wind->Grid.emplace_back();
        for (int c = 0; c < 16; ++c)
            wind->Grid.back().push_back(
                {float(500015 + 30 * c), float(wind->South + 15 + 30 * r), 45, float(r + c)});
    }
    run->windVectorTheme = Owned<CWindVectorTheme>(wind);
    // Made before the export, which is expected to include WindVectorStyleLegend.png.
    ASSERT_NE(doc.CreateWindVectorLegend(wind), nullptr);

    const std::vector<float> cells(16 * 12, 5.0f);
    auto* output = new CTheme;
    output->CreateFromFloatGrid("Flame Length", 3800000 - 12 * 30, 500000, 30, 30, 12, 16, -9999,
                                cells.data(), 0, 13);
    run->themes.push_back(output);
    // Pushed straight after its theme, so the legend has the same index in legends as the theme
    // has in themes.
    run->legends.push_back(area->CreateThemeLegendData(output));

    const std::string kmz = folder.File("run.kmz");
    ui->paths.push_back(kmz);
    OnKmzOutput(doc, *run);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();

    const std::vector<std::string> members = Members(kmz);
    // Guards the indexing and back() that follow; a failed listing ends the test here.
    ASSERT_GE(members.size(), 4u);
    EXPECT_EQ(members[0], "Images/");
    EXPECT_EQ(members[1], "Images/qnl.png");
    EXPECT_EQ(members.back(), "doc.kml");
    // Gives members.size() for a name that is not there, so a missing name on the left of
    // EXPECT_LT fails.
    auto at = [&members](const std::string& name) {
        return std::find(members.begin(), members.end(), name) - members.begin();
    };
    // Section order: landscape layers, overlay folders, output grids.
    EXPECT_LT(at("Images/DuffLoadingLegend.png"), at("Images/FlowPathStyleSymbol.png"));
    EXPECT_LT(at("Images/FlowPathStyleSymbol.png"), at("Images/MTTIgnitionPointsStyleSymbol.png"));
    EXPECT_LT(at("Images/MTTIgnitionPointsStyleSymbol.png"), at("Images/ArrivalContoursStyleSymbol.png"));
    EXPECT_LT(at("Images/ArrivalContoursStyleSymbol.png"), at("Images/WindVectorStyleLegend.png"));
    EXPECT_LT(at("Images/WindVectorStyleSymbol.png"), at("Images/FlameLength.png"));
    // The last index belongs to doc.kml, so the output picture must come before it. This also
    // fails if the picture is missing.
    EXPECT_LT(at("Images/FlameLength.png"), static_cast<long>(members.size()) - 1);

    const std::map<std::string, int> found = OgrLayers(kmz);
    ASSERT_EQ(found.count("Flow Paths"), 1u) << RunCommand("ogrinfo -ro -so " + Quote(kmz));
    EXPECT_EQ(found.at("Flow Paths"), 1);
    ASSERT_EQ(found.count("Random Ignitions"), 1u);
    // The three ignition points share one feature; their separate figures are counted further
    // down.
    EXPECT_EQ(found.at("Random Ignitions"), 1);
    ASSERT_EQ(found.count("Arrival Contours"), 1u);
    // The two contour lines, at 10 and 20, likewise come out as one feature.
    EXPECT_EQ(found.at("Arrival Contours"), 1);
    ASSERT_EQ(found.count("Data Points"), 1u);
    // Spacing 60 on cells of 30: 6 x 8 arrows.
    EXPECT_EQ(found.at("Data Points"), 48);
    ASSERT_EQ(found.count("Output Grids"), 1u);
    EXPECT_EQ(found.count("Flame Length"), 1u);

    // Names with XML specials come out escaped and the file parses.
    const std::string text = DocKml(kmz);
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
    EXPECT_NE(text.find("<name>A &amp; B &lt;1&gt;</name>"), std::string::npos);
    EXPECT_NE(text.find("<Placemark id=\"A &amp; B &lt;1&gt;\">"), std::string::npos);
    EXPECT_NE(text.find("<B>Landscape:</B></td><td nowrap=\"nowrap\">r&amp;d.lcp</td>"), std::string::npos);
    // One figure a fire, in the overlay's colour.
    std::smatch folderText;
    // Cuts out the text from the overlay's name to the first closing Folder tag, so that line
    // strings of other overlays are not counted.
    ASSERT_TRUE(
        std::regex_search(text, folderText, std::regex("<name>Random Ignitions</name>[\\s\\S]*?</Folder>")));
    const std::string firesFolder = folderText.str();
    const std::regex figure("<LineString>");
    EXPECT_EQ(std::distance(std::sregex_iterator(firesFolder.begin(), firesFolder.end(), figure),
                            std::sregex_iterator()),
              3);
    EXPECT_TRUE(
        std::regex_search(text, std::regex("<Style id=\"MTTIgnitionPointsStyle\">[\\s\\S]*?<LineStyle>"
                                           "\\s*<color>ff0000ff</color>\\s*<width>5</width>")));
    // The only output grid is the visible one.
    EXPECT_NE(text.find("<name>Flame Length</name>\n\t\t\t\t<visibility>1</visibility>"), std::string::npos);

    // The flow path's coordinates are PROJ's transform of its points, with two division points in
    // the first segment of 2.5 cells.
    const std::regex coordinates("<name>Flow Paths</name>[\\s\\S]*?<coordinates>([^<]*)</coordinates>");
    std::smatch m;
    // The first coordinates element after the name holds just the first part of the path, which is
    // why four points are expected and not those of both parts.
    ASSERT_TRUE(std::regex_search(text, m, coordinates));
    std::vector<std::pair<double, double>> printed;
    std::istringstream in(m[1].str());
    // stod stops at the comma, so the first call reads the longitude; the second starts past that
    // comma and reads the latitude, ignoring any altitude after it.
    for (std::string pair; in >> pair;)
        printed.emplace_back(std::stod(pair), std::stod(pair.substr(pair.find(',') + 1)));
    ASSERT_EQ(printed.size(), 4u);
    PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:32611", "OGC:CRS84", nullptr);
    ASSERT_NE(pj, nullptr);
    // The segment is 75 m long, or 2.5 cells of 30 m, and is cut into three equal steps of 25 m:
    // two ends and two points between.
    const double xs[] = {500030, 500055, 500080, 500105};
    for (size_t i = 0; i < 4; ++i) {
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(xs[i], 3799700, 0, 0));
        // A millionth of a degree is about 0.1 m on the ground, so coordinates printed with too
        // few decimals fail.
        EXPECT_NEAR(printed[i].first, c.xy.x, 1e-6);
        EXPECT_NEAR(printed[i].second, c.xy.y, 1e-6);
    }
    proj_destroy(pj);
}

// The command goes through the router on an area or run item, and without a projection nothing
// is written and the user is told.
TEST_F(KmzExport, CommandsAreServedAndAProjectionIsNeeded) {
    // Has to come first: the two checks below ask whether the router has a handler for these
    // commands.
    RegisterStandardDocCommands();
    EXPECT_TRUE(IsDocCommandServed(doccmd::CreateLandscapeKmz));
    EXPECT_TRUE(IsDocCommandServed(doccmd::RunKmz));
    Load();
    // Cleared after loading, because the landscape brings its own projection with it.
    doc.Projection.clear();
    const std::string kmz = folder.File("none.kmz");
    EXPECT_FALSE(WriteLandscapeKmz(doc, *area, kmz));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], KmzProjectionError);
    // Lives on the stack and is not added to area->Runs; the area is the one field the test sets
    // before the export is refused.
    CRun run;
    run.analysisArea = area;
    EXPECT_FALSE(WriteRunKmz(doc, run, kmz));
    EXPECT_EQ(ui->Messages().size(), 2u);
    // Checked after both refusals, so neither export may leave a partial file behind.
    EXPECT_FALSE(fs::exists(kmz));

    // A failed export keeps the file the user had.
    doc.Projection = Utm11Wkt();
    {
        std::FILE* old = std::fopen(kmz.c_str(), "w");
        std::fputs("old", old);
        std::fclose(old);
    }
    // Drops the two projection messages, so the count below covers the next export alone.
    ui->Clear();
    // The projection is back, but the parent folders do not exist, so this failure comes from
    // creating the file and is reported once.
    EXPECT_FALSE(WriteLandscapeKmz(doc, *area, folder.File("missing/dir/x.kmz")));
    EXPECT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(fs::file_size(kmz), 3u);
}

} // namespace
