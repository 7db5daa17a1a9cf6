/*
 * Checks the application's services against real files in a TestFolder, against GDAL and against a
 * recording Ui. The work file tests look at names reserved on disk, and the help tests at how a
 * base address and a topic number become an address. The projection and auxiliary file tests write
 * a file, compare its text and then have GDAL read it back, so both the exact form and its meaning
 * are covered. They share Utm11WktText, which also goes into the raster built by MakeLandscape.
 * The last tests pin lookup tables and their answers for unknown values.
 */
#include "Quenlor6/settings/AppServices.h"
#include "Quenlor6/settings/AppSettings.h"
#include "TestFolder.h"

#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The adjacent literals join into one string without line breaks, even where a word is split
// between two of them. The numbers agree with each other: zone 11 has its central meridian at 11 *
// 6 - 183 = -117 degrees.
const char* const Utm11WktText =
    "PROJCS[\"WGS 84 / UTM zone 11N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_"
    "Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",-117],PARAMETER[\"scale_factor\",0."
    "9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

// A small eight-band landscape made by GDAL's own LCP writer.
std::string MakeLandscape(const std::string& path) {
    // Drivers must be registered before they can be looked up by name. Failures that are checked
    // here return an empty path, which the calling test turns into a failed assertion.
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* lcp = GetGDALDriverManager()->GetDriverByName("LCP");
    if (!mem || !lcp)
        return {};
    // The LCP file is made by copying, so the cells are first put together in memory: 4 columns, 3
    // rows and 8 bands of 16-bit integers.
    GDALDataset* source = mem->Create("", 4, 3, 8, GDT_Int16, nullptr);
    // Order is west edge, cell width, rotation, north edge, rotation, cell height. The negative
    // height makes rows run south, so the raster spans 500000 to 500000 + 4 * 30 = 500120 east and
    // 4000090 down to 4000090 - 3 * 30 = 4000000 north.
    double transform[6] = {500000.0, 30.0, 0.0, 4000090.0, 0.0, -30.0};
    source->SetGeoTransform(transform);
    source->SetProjection(Utm11WktText);
    std::vector<int16_t> cells(12);
    for (int b = 1; b <= 8; ++b) {
        // Each band holds one constant, ten times its number, so band 3 is 30 in all 12 cells.
        std::fill(cells.begin(), cells.end(), static_cast<int16_t>(b * 10));
        if (source->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 4, 3, cells.data(), 4, 3, GDT_Int16, 0, 0) !=
            CE_None)
            return {};
    }
    GDALDataset* copy = lcp->CreateCopy(path.c_str(), source, FALSE, nullptr, nullptr, nullptr);
    // Closed before the copy is checked, so the source is released whether or not the copy
    // succeeded.
    GDALClose(source);
    if (!copy)
        return {};
    // Closing the dataset flushes it, so the file is complete before its path is handed out.
    GDALClose(copy);
    // A side file GDAL may have written would mix with the one the auxiliary file test makes
    // itself. Removing a file that is not there is no error.
    std::filesystem::remove(path + ".aux.xml");
    return path;
}

} // namespace

// Numbers are tried upwards from 1, and a folder blocks a name just as a file does: 1 and 2 are
// files and 3 is a folder, so the first free name is 4.qnb.
TEST(WorkFileNames, SkipTakenNamesAndFolders) {
    TestFolder folder;
    AppSettings settings;
    settings.TempFolder = folder.Path();
    AppServices services(settings);
    WriteFileBytes(folder.File("1.qnb"), "x");
    WriteFileBytes(folder.File("2.qnb"), "x");
    std::filesystem::create_directory(folder.File("3.qnb"));
    std::string name = services.GetNextTempThemeFileName();
    EXPECT_EQ(name, folder.File("4.qnb"));
    EXPECT_TRUE(std::filesystem::is_regular_file(name)); // reserved
    // The call before this one created 4.qnb, so asking again moves on to 5 although nothing was
    // written into that file.
    EXPECT_EQ(services.GetNextTempThemeFileName(), folder.File("5.qnb"));
    // Counting is separate for each extension: the taken .qnb numbers do not keep 1.jpg, 1.png or
    // 1.tif from being free.
    EXPECT_EQ(services.GetNextTempJpgName(), folder.File("1.jpg"));
    EXPECT_EQ(services.GetNextTempPngName(), folder.File("1.png"));
    EXPECT_EQ(services.GetNextTempTifName(), folder.File("1.tif"));

    // The setting changes after services was built and the next call must follow it, so services
    // may not work from a copy of the folder taken at construction. A folder that does not exist
    // gives an empty name.
    settings.TempFolder = folder.File("no/such/folder");
    EXPECT_EQ(services.GetNextTempThemeFileName(), "");
}

// Eight threads asking 25 times each must get 8 * 25 = 200 different names. A search for a free
// name followed by a separate creation would let two threads take the same one.
TEST(WorkFileNames, ThreadsAskingAtOnceGetDifferentNames) {
    TestFolder folder;
    AppSettings settings;
    settings.TempFolder = folder.Path();
    AppServices services(settings);
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // Asked for outside the lock so that calls can really overlap; the mutex guards
                // only the vector of results.
                std::string name = services.GetNextTempThemeFileName();
                std::lock_guard<std::mutex> lock(mutex);
                names.push_back(name);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 200u);
    // An empty string would be a failed request, and a single one could hide as one distinct name
    // among the others.
    EXPECT_EQ(distinct.count(""), 0u);
    // The folder started empty, so numbering without gaps ends exactly at 200.
    EXPECT_TRUE(distinct.count(folder.File("200.qnb")));
}

TEST(HelpTopics, AddressHasExactlyOneSlashBetweenBaseAndPage) {
    const std::string base = "https://help.example.org/q6/";
    struct Case {
        int topic;
        std::string expected;
    };
    // Topics of zero or less give the base alone. Different topics may share a page, as 4 and 15
    // do, and numbers past the table, here 65 and 1000, fall back to one common page.
    const Case cases[] = {
        {0, base},
        {-3, base},
        {1, base + "DisplayCMDs/RH_Options_Menu.htm#EditPreferences"},
        {4, base + "VANTREL/VANTREL_Wx_Inputs.htm"},
        {15, base + "VANTREL/VANTREL_Wx_Inputs.htm"},
        {33, base + "AnalysisCMDs/QN_Open_Landscape.htm"},
        {56, base + "AnalysisCMDs/WND_&_WTR_Files_to_WXS.htm"},
        {64, base + "ZELOM/SpatialZelom_Intro.htm"},
        {65, base + "AnalysisCMDs/Terra_Fetch.htm"},
        {1000, base + "AnalysisCMDs/Terra_Fetch.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppServices::MakeHelpAddress(base, c.topic), c.expected) << c.topic;
        // A base without a closing slash gets one before the page is added. Without a page the
        // base comes back exactly as given, still without the slash.
        EXPECT_EQ(AppServices::MakeHelpAddress("https://help.example.org/q6", c.topic),
                  c.topic <= 0 ? "https://help.example.org/q6" : c.expected)
            << c.topic;
        // Surplus slashes are cut to one when a page follows, but are left alone when the base is
        // returned by itself.
        EXPECT_EQ(AppServices::MakeHelpAddress("https://help.example.org/q6//", c.topic),
                  c.topic <= 0 ? "https://help.example.org/q6//" : c.expected)
            << c.topic;
    }
    // With an empty base no slash is put in front, so the result is a relative path.
    EXPECT_EQ(AppServices::MakeHelpAddress("", 62), "Runs/Quenlor.htm");
    for (int topic = 1; topic <= 64; ++topic)
        EXPECT_FALSE(AppServices::HelpTopicPage(topic).empty()) << topic;
}

TEST(HelpTopics, ShownThroughTheUi) {
    // Takes the place of the real Ui while in scope, so the request to open the address is
    // recorded and no browser starts.
    platform::ScopedRecordingUi ui;
    AppSettings settings;
    settings.HelpBaseUrl = "https://help.example.org/";
    AppServices(settings).ShowHelpTopic(62);
    auto calls = ui->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "ShellOpen");
    EXPECT_EQ(calls[0].text, "https://help.example.org/Runs/Quenlor.htm");
}

TEST(HelpTopics, BaseAddressFromTheHelpFile) {
    TestFolder folder;
    struct Case {
        std::string content;
        std::string expected;
    };
    // Only the first line counts, with or without a line end, and it gets a closing slash if it
    // has none. A blank first line gives an empty address without a slash, while a file of zero
    // bytes gives the built-in one.
    const Case cases[] = {
        {"https://a.example/help\r\nsecond line\r\n", "https://a.example/help/"},
        {"https://a.example/help/\r\n", "https://a.example/help/"},
        {"https://a.example/help", "https://a.example/help/"},
        {"\r\n", ""},
        {"", BuiltInHelpBaseUrl},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.File(HelpUrlFileName), c.content);
        AppSettings settings;
        settings.AppFolder = folder.Path();
        // The result tells that the file could be read, not that it held an address: it is true
        // for the blank and the empty file too.
        EXPECT_TRUE(settings.ReadHelpBaseUrl());
        EXPECT_EQ(settings.HelpBaseUrl, c.expected) << c.content;
    }
    AppSettings none;
    none.AppFolder = folder.File("elsewhere");
    // Without the file the call reports false but still leaves a usable address, the built-in one.
    EXPECT_FALSE(none.ReadHelpBaseUrl());
    EXPECT_EQ(none.HelpBaseUrl, BuiltInHelpBaseUrl);
}

TEST(ProjectionFile, WritesTheEsriFormBesideTheDataFile) {
    TestFolder folder;
    // The dot in the folder name catches code that looks for the extension in the whole path; for
    // the name "grid" below, that would cut the path at the folder.
    std::filesystem::create_directory(folder.File("with.dot"));
    const std::string data = folder.File("with.dot/land.lcp");
    ASSERT_TRUE(AppServices::WritePrjFile(data, Utm11WktText));
    const std::string prj = folder.File("with.dot/land.prj");
    std::string text = testfiles::ReadFile(prj);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // this way. The name with underscores is the ESRI spelling of the zone.
    EXPECT_EQ(text.rfind("PROJCS[\"WGS_1984_UTM_Zone_11N\"", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);

    OGRSpatialReference parsed;
    // importFromESRI takes a null-terminated list of lines, which CSLLoad allocates and CSLDestroy
    // has to free.
    char** lines = CSLLoad(prj.c_str());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(parsed.importFromESRI(lines), OGRERR_NONE);
    CSLDestroy(lines);
    OGRSpatialReference original;
    ASSERT_EQ(original.importFromWkt(Utm11WktText), OGRERR_NONE);
    // The text differs between the two forms, so the comparison is made on the parsed reference
    // systems.
    EXPECT_TRUE(parsed.IsSame(&original));

    // Text GDAL cannot read is written as it is; a name without extension gets one.
    ASSERT_TRUE(AppServices::WritePrjFile(folder.File("with.dot/grid"), "not a projection"));
    EXPECT_EQ(testfiles::ReadFile(folder.File("with.dot/grid.prj")), "not a projection");
    EXPECT_FALSE(AppServices::WritePrjFile(folder.File("missing/land.lcp"), Utm11WktText));
}

TEST(AuxiliaryFile, GdalReadsBandDescriptionsAndUnitsBesideALandscape) {
    TestFolder folder;
    const std::string lcp = MakeLandscape(folder.File("small.lcp"));
    ASSERT_FALSE(lcp.empty());
    EXPECT_EQ(AppServices::GetRasterCount(lcp), 8);

    const char* names[8] = {"Elevation",
                            "Slope",
                            "Aspect",
                            "Fuel Model",
                            "Canopy Cover",
                            "Stand Height",
                            "Canopy Base Height",
                            "Canopy Bulk Density"};
    const char* units[8] = {"Meters",  "Degrees",   "Degrees",   "Class",
                            "Percent", "Meters*10", "Meters*10", "kg/m^3*100"};
    // The order of calls is BeginPamFile, WritePamBand for each band, then EndPamFile, which takes
    // over the handle.
    auto pam = AppServices::BeginPamFile(lcp);
    ASSERT_TRUE(pam);
    // The arrays count from 0 and bands from 1, hence b + 1. Only the first band passes a metadata
    // key; the other seven pass an empty one.
    for (int b = 0; b < 8; ++b)
        ASSERT_TRUE(AppServices::WritePamBand(pam.get(), b + 1, names[b], units[b],
                                              b == 0 ? "UnitOfMeasure" : "", "Meters"));
    ASSERT_TRUE(AppServices::EndPamFile(std::move(pam)));

    std::string xml = testfiles::ReadFile(lcp + ".aux.xml");
    EXPECT_EQ(xml.rfind("<PAMDataset>\r\n<Metadata>\r\n"
                        "<MDI key=\"Creator\">Quenlor6 Desktop Application</MDI>\r\n</Metadata>\r\n",
                        0),
              0u);
    // The extra item must be the last thing inside band 1, directly followed by the start of band
    // 2.
    EXPECT_NE(xml.find("    <UnitOfMeasure>Meters</UnitOfMeasure>\r\n  </PAMRasterBand>\r\n  <PAMRasterBand "
                       "band=\"2\">"),
              std::string::npos);
    // A cheap check for well-formed text: every opening angle bracket needs a closing one.
    EXPECT_EQ(std::count(xml.begin(), xml.end(), '<') - std::count(xml.begin(), xml.end(), '>'), 0);
    EXPECT_EQ(xml.find("UnitOfMeasure", xml.find("band=\"2\"")), std::string::npos); // empty key: no item

    // GDAL reads the side file only while this option allows it. The setting holds for the whole
    // process and is not put back here.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(lcp.c_str(), GA_ReadOnly));
    ASSERT_NE(dataset, nullptr);
    for (int b = 0; b < 8; ++b) {
        GDALRasterBand* band = dataset->GetRasterBand(b + 1);
        EXPECT_STREQ(band->GetDescription(), names[b]);
        EXPECT_STREQ(band->GetUnitType(), units[b]);
    }
    EXPECT_STREQ(dataset->GetMetadataItem("Creator"), "Quenlor6 Desktop Application");
    GDALClose(dataset);
}

TEST(AuxiliaryFile, TextIsEscapedAndBadCallsFail) {
    TestFolder folder;
    const std::string raster = folder.File("r.tif");
    auto pam = AppServices::BeginPamFile(raster);
    ASSERT_TRUE(pam);
    // Markup characters are escaped and a line break inside a value becomes a space, so each value
    // stays on its own line.
    EXPECT_TRUE(AppServices::WritePamBand(pam.get(), 1, "a<b & c>", "m\nx", "", ""));
    // The key becomes an element name, which can hold neither a space nor an angle bracket. The
    // refusal does not spoil the handle: the file is still finished below.
    EXPECT_FALSE(AppServices::WritePamBand(pam.get(), 2, "d", "u", "bad key>", "v"));
    EXPECT_FALSE(AppServices::WritePamBand(nullptr, 1, "d", "u", "", ""));
    ASSERT_TRUE(AppServices::EndPamFile(std::move(pam)));
    std::string xml = testfiles::ReadFile(raster + ".aux.xml");
    EXPECT_NE(xml.find("<Description>a&lt;b &amp; c&gt;</Description>"), std::string::npos);
    EXPECT_NE(xml.find("<UnitType>m x</UnitType>"), std::string::npos);
    EXPECT_FALSE(AppServices::EndPamFile(nullptr));
    EXPECT_EQ(AppServices::BeginPamFile(folder.File("missing/r.tif")), nullptr);

    // Abandoned half-way: no file appears.
    AppServices::BeginPamFile(folder.File("half.tif")).reset();
    // Dropping the handle without EndPamFile must leave nothing under the final name, so a reader
    // cannot pick up a half-written file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("half.tif.aux.xml")));
}

TEST(Names, LineStylesLayerTypesAndLineEnds) {
    // The position in this array is the style's code, so the loop checks the table in both
    // directions.
    const char* styles[] = {"Solid",           "Dash",    "Dot",    "DashDot",    "DashDotDot",
                            "DashDotDotDot",   "DashGap", "DotGap", "DashDotGap", "DashDotDotGap",
                            "DashDotDotDotGap"};
    for (int code = 0; code < 11; ++code) {
        EXPECT_EQ(LineStyleName(code), styles[code]);
        EXPECT_EQ(LineStyleFromName(styles[code]), code);
    }
    // Names are matched with their exact case. An unknown name becomes code 0, and a code outside
    // 0 to 10 becomes "Solid", so both directions fall back to the same style.
    EXPECT_EQ(LineStyleFromName("dash"), 0);
    EXPECT_EQ(LineStyleFromName(""), 0);
    EXPECT_EQ(LineStyleName(11), "Solid");
    EXPECT_EQ(LineStyleName(-1), "Solid");

    EXPECT_EQ(AppServices::GetThemeTypeName(0), "Elevation");
    EXPECT_EQ(AppServices::GetThemeTypeName(10), "Generic Grid");
    EXPECT_EQ(AppServices::GetThemeTypeName(11), "Flame Length");
    EXPECT_EQ(AppServices::GetThemeTypeName(50), "Mineral Soil Exposed");
    // Type names run from 0 to 50; outside that range the answer is empty, unlike the line styles
    // with their fallback.
    EXPECT_EQ(AppServices::GetThemeTypeName(51), "");
    EXPECT_EQ(AppServices::GetThemeTypeName(-1), "");

    // An array rather than a literal, because this overload takes a writable buffer. The text ends
    // at the first carriage return or line feed, whichever comes first.
    char buffer[] = "value\r\nmore";
    EXPECT_STREQ(StripLineEnd(buffer), "value");
    EXPECT_EQ(StripLineEnd(std::string("a\nb")), "a");
    EXPECT_EQ(StripLineEnd(std::string("plain")), "plain");
    // A raster that cannot be opened counts as having no bands.
    EXPECT_EQ(AppServices::GetRasterCount("/no/such/raster.tif"), 0);
}

TEST(Names, MenuBitmapTable) {
    EXPECT_EQ(MenuBitmapSets().size(), 18u);
    const MenuBitmapSet* records = FindMenuBitmapSet(326);
    ASSERT_NE(records, nullptr);
    EXPECT_STREQ(records->Operation, "SetAddRecordsMenuBitmaps");
    ASSERT_EQ(records->Items.size(), 6u);
    EXPECT_EQ(records->Items[4].Command, 33033);
    // An item does not hold the resource number itself; its Bitmap value is turned into 345 by a
    // second lookup.
    EXPECT_EQ(MenuBitmapResource(records->Items[4].Bitmap), 345);
    EXPECT_EQ(FindMenuBitmapSet(1), nullptr);
}
