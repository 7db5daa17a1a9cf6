/*
 * Tests the landscape download job from its small helpers up to whole runs. The helper tests cover
 * JSON lookup, zip entry names, URLs and user messages; the renaming tests build zips with libzip,
 * rename their entries and open the rasters through GDAL to see which side files still apply. The
 * job tests point a job at a local stub service whose scenario decides the answers, run it
 * directly or on its worker thread, then compare the outcome, the requests the stub logged and the
 * files left on disk. A stopped run has to be joined before its results are read, and a clean-up
 * finished before the folder is inspected.
 */
#include "Terrafetch/LandscapeJob.h"
#include "Terrafetch/JobProcedure.h"
#include "Terrafetch/TerrafetchConfig.h"
#include "platform/core/Paths.h"
#include "platform/core/Zip.h"

#include "LandscapeJobFixture.h"
#include "StubService.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A scratch folder that lives as long as the object and is removed with all its contents by the
// destructor. It has no copy protection: a copy would hold the same path and delete the folder a
// second time, so it is passed by reference.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "terrafetch_job_XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, which is why the pattern is
        // not const.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // A destructor must not throw, so a failed removal ends in this ignored error code.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// A key is looked up through the whole text, not just the top level. "jobStatus" occurs twice, and
// the later one inside "results" wins over "esriJobExecuting". Values come back as raw text: the
// escaped quote in the job id stays escaped, and objects and arrays keep their brackets.
TEST(JsonValue, LastOccurrenceAnyDepthValuesAsWritten) {
    const std::string text =
        R"({"jobId":"a\"b","jobStatus":"esriJobExecuting","results":{"jobStatus":"esriJobSucceeded"},)"
        R"("error":{"code":1},"n":12.5,"t":true,"list":[1,2],"last"})";
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(text, tokens, SmallAnswerTokens);
    ASSERT_GT(count, 0);
    // "last" is a key without a value and gives an empty string, the same as a missing key. "job"
    // is only the start of "jobId" and must not match it.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"jobId", R"(a\"b)"},
                 {"jobStatus", "esriJobSucceeded"},
                 {"error", R"({"code":1})"},
                 {"n", "12.5"},
                 {"t", "true"},
                 {"list", "[1,2]"},
                 {"last", ""},
                 {"missing", ""},
                 {"job", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetJsonValue(text, tokens.data(), c.key, count), c.value) << c.key;
}

TEST(JsonValue, TokenLimitsAndNonJson) {
    std::vector<jsmntok_t> tokens;
    std::string big = "{\"a\":[";
    for (int i = 0; i < 9997; ++i)
        big += "1,";
    big += "1]}"; // 1 + 1 + 1 + 9998 = 10001 tokens
    EXPECT_EQ(TokenizeJsonObject(big, tokens, StatusAnswerTokens), JSMN_ERROR_NOMEM);
    // One element fewer than above: 1 + 1 + 1 + 9997 = 10000 tokens, so the limit itself is still
    // accepted.
    std::string fits = "{\"a\":[";
    for (int i = 0; i < 9996; ++i)
        fits += "1,";
    fits += "1]}";
    EXPECT_EQ(TokenizeJsonObject(fits, tokens, StatusAnswerTokens), 10000);
    // "[1,2]" is valid JSON but no object, and the empty text has no token at all. Both have to
    // give a negative count like the broken ones, so that a caller can test for one condition.
    for (const char* bad : {"", "<html><body>Error</body></html>", "[1,2]", "{\"a\":"})
        EXPECT_LT(TokenizeJsonObject(bad, tokens, SmallAnswerTokens), 0) << bad;
}

TEST(ZipNames, BaseNamesAndEntryNames) {
    // The base name runs to the first dot of the file name and is trimmed, so " north ridge
    // .v2.zip" gives "north ridge". A backslash separates folders as well as a slash. A name
    // without a dot falls back to "landscape", even when a folder has one, as in "/data.d/".
    const struct {
        const char* path;
        const char* base;
    } bases[] = {{"/data/north ridge.zip", "north ridge"},
                 {"C:\\data\\ north ridge .v2.zip", "north ridge"},
                 {"/data/noextension", "landscape"},
                 {"/data.d/", "landscape"}};
    for (const auto& b : bases)
        EXPECT_EQ(GetDestinationBaseName(b.path), b.base) << b.path;
    // The part of the name before its first dot is replaced, so "lf_elev.tif.aux.xml" keeps
    // ".tif.aux.xml". Folders are dropped first, which is why the dot in "meta.d" does not count
    // and "..\\..\\" does not survive. A name without a dot is appended whole, giving "north
    // ridgereadme".
    const struct {
        const char* entry;
        const char* name;
    } entries[] = {{"lf_elev.tif", "north ridge.tif"},
                   {"lf_elev.tif.aux.xml", "north ridge.tif.aux.xml"},
                   {"metadata/lf.xml", "north ridge.xml"},
                   {"meta.d/readme", "north ridgereadme"},
                   {"..\\..\\evil.tif", "north ridge.tif"}};
    for (const auto& e : entries)
        EXPECT_EQ(MakeZipEntryName(e.entry, "north ridge"), e.name) << e.entry;
}

// A zip written entry by entry in the given order; "link:" entries are symbolic links and names
// ending in '/' folders.
void WriteZipInOrder(const std::string& zipPath,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // ASSERT_* returns from this helper alone. The calling test goes on after a failure here,
    // although the failure is recorded.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, file] : entries) {
        if (name.back() == '/') {
            ASSERT_GE(zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // For a link the second string is the target itself, stored as the entry's data. For other
        // entries it is the path of a file on disk to read.
        const bool link = name.rfind("link:", 0) == 0;
        const std::string data = link ? file : stubtest::ReadText(file);
        // The last argument of zip_source_buffer hands the buffer to libzip, which releases it
        // with free(), so it must come from malloc. The data is read no earlier than zip_close,
        // when the local string is long gone. The extra byte keeps the allocation from being
        // zero-sized for an empty file.
        void* copy = malloc(data.size() + 1);
        memcpy(copy, data.data(), data.size());
        zip_source_t* source = zip_source_buffer(zip, copy, data.size(), 1);
        const zip_int64_t index =
            zip_file_add(zip, (link ? name.substr(5) : name).c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        // A Unix zip keeps the file mode in the upper 16 bits of the external attributes, and
        // S_IFLNK there is what makes the entry a symbolic link.
        if (link)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The entries above were only queued; the archive is written here, so a source that cannot be
    // read shows up as a failure of this call.
    ASSERT_EQ(zip_close(zip), 0);
}

// What a raster reads back as: the value of its first cell, and the description and unit of its
// first band.
struct RasterFacts {
    double value = 0;
    std::string description;
    std::string unit;
};

// Reads one raster straight from inside the zip through GDAL's /vsizip/ file system, so GDAL also
// looks for the side files among the neighbouring entries. A raster that does not open gives -1
// and "<not opened>", which then shows in the failed comparison instead of stopping the test.
RasterFacts OpenRaster(const std::string& zipPath, const std::string& member) {
    RasterFacts facts;
    const std::string vsi = "/vsizip/" + zipPath + "/" + member;
    GDALDataset* dataset = GDALDataset::Open(vsi.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (!dataset)
        return {-1, "<not opened>", ""};
    GDALRasterBand* band = dataset->GetRasterBand(1);
    // One cell is enough, since WriteTinyGeoTiff gives all cells of a raster the same value.
    if (band->RasterIO(GF_Read, 0, 0, 1, 1, &facts.value, 1, 1, GDT_Float64, 0, 0, nullptr) != CE_None)
        facts.value = -1;
    // The rasters are written without description or unit, so text here can only have come from an
    // .aux.xml that GDAL matched to the raster.
    facts.description = band->GetDescription();
    facts.unit = band->GetUnitType();
    GDALClose(dataset);
    return facts;
}

// Renaming must never hand a raster the side file of another one, because GDAL would then apply
// the wrong description and unit without complaint. Each case is checked three ways: the entries
// reported as left out, the names that remain, and what each raster reads back as.
TEST(ZipNames, EachSideFileStaysWithItsOwnRasterOrIsLeftOut) {
    TempFolder folder;
    const std::string elev = folder / "lf_elev.tif";
    const std::string aspect = folder / "lf_aspect.tif";
    ASSERT_TRUE(stubtest::WriteTinyGeoTiff(elev, 1500.0f));
    ASSERT_TRUE(stubtest::WriteTinyGeoTiff(aspect, 180.0f));
    // The name on disk only keeps these files apart. Which raster an aux file belongs to is
    // decided by the entry name it is given in the zip.
    auto aux = [&folder](const std::string& name, const std::string& description, const std::string& unit) {
        const std::string path = folder / name;
        std::ofstream(path) << "<PAMDataset><PAMRasterBand band=\"1\"><Description>" << description
                            << "</Description><UnitType>" << unit
                            << "</UnitType></PAMRasterBand></PAMDataset>\n";
        return path;
    };
    const std::string elevAux = aux("elev.aux.xml", "Elevation", "m");
    const std::string aspectAux = aux("aspect.aux.xml", "Aspect", "degrees");
    const std::string fccsAux = aux("fccs.aux.xml", "FCCS fuelbed", "");
    const std::string tfw = folder / "aspect.tfw";
    // A world file places the centre of the first cell: -114.5 + 0.125 = -114.375 and 47 - 0.125 =
    // 46.875, which agrees with the corner that WriteTinyGeoTiff sets.
    std::ofstream(tfw) << "0.25\n0\n0\n-0.25\n-114.375\n46.875\n";
    const std::string readme = folder / "readme.txt";
    std::ofstream(readme) << "Landscape layers\n";
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Layer {
        const char* member; // where the raster ends up
        double value;
        const char* description;
        const char* unit;
    };
    const Layer elevation{"north ridge_lf_elev.tif", 1500, "Elevation", "m"};
    const Layer aspectWithAux{"north ridge_lf_aspect.tif", 180, "Aspect", "degrees"};
    // Expected where the zip has no usable aux file for the aspect raster. The empty texts would
    // catch an aux file of another raster landing on it.
    const Layer aspectAlone{"north ridge_lf_aspect.tif", 180, "", ""};
    // A side file is matched by name across folders and in either order. In the last case two aux
    // files are named for the elevation raster; the one in the raster's own folder wins, and since
    // the other holds the aspect texts, a wrong choice would read back as "Aspect". The link and
    // the folder entry disappear without being reported in leftOut. A text file that belongs to no
    // raster is kept, with the base name in front.
    const struct {
        const char* name;
        Entries entries;
        std::vector<Layer> layers;
        std::set<std::string> names;      // every entry after the renames
        std::vector<std::string> leftOut; // entries left out, in zip order
    } cases[] = {
        {"orphan aux of a raster not in the zip",
         {{"lf_aspect.tif", aspect},
          {"us_fccs.tif.aux.xml", fccsAux},
          {"lf_elev.tif", elev},
          {"lf_elev.tif.aux.xml", elevAux}},
         {elevation, aspectAlone},
         {"north ridge_lf_elev.tif", "north ridge_lf_elev.tif.aux.xml", "north ridge_lf_aspect.tif"},
         {"us_fccs.tif.aux.xml"}},
        {"side files in a folder of their own",
         {{"Tif/lf_elev.tif", elev},
          {"Tif/lf_aspect.tif", aspect},
          {"Aux/lf_aspect.tif.aux.xml", aspectAux},
          {"Aux/lf_elev.tif.aux.xml", elevAux},
          {"Aux/lf_aspect.tfw", tfw},
          {"Aux/us_fccs.tif.aux.xml", fccsAux},
          {"Doc/readme.txt", readme}},
         {elevation, aspectWithAux},
         {"north ridge_lf_elev.tif", "north ridge_lf_elev.tif.aux.xml", "north ridge_lf_aspect.tif",
          "north ridge_lf_aspect.tif.aux.xml", "north ridge_lf_aspect.tfw", "north ridge_readme.txt"},
         {"Aux/us_fccs.tif.aux.xml"}},
        {"side files before their rasters",
         {{"lf_elev.tif.aux.xml", elevAux},
          {"lf_aspect.tfw", tfw},
          {"lf_aspect.tif", aspect},
          {"lf_elev.tif", elev}},
         {elevation, aspectAlone},
         {"north ridge_lf_elev.tif", "north ridge_lf_elev.tif.aux.xml", "north ridge_lf_aspect.tif",
          "north ridge_lf_aspect.tfw"},
         {}},
        {"folders, a link and a copy of an aux in another folder",
         {{"../../up/", ""},
          {"out/lf_elev.tif", elev},
          {"link:out/escape.tif", "../../../etc/passwd"},
          {"out/lf_aspect.tif", aspect},
          {"meta/lf_elev.tif.aux.xml", aspectAux},
          {"out/lf_elev.tif.aux.xml", elevAux}},
         {elevation, aspectAlone},
         {"north ridge_lf_elev.tif", "north ridge_lf_elev.tif.aux.xml", "north ridge_lf_aspect.tif"},
         {"meta/lf_elev.tif.aux.xml"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        // A zip of its own per case: GDAL keeps the listing of a zip it has read.
        const std::string zipPath = folder / ("north ridge " + std::to_string(++run) + ".zip");
        WriteZipInOrder(zipPath, c.entries);
        std::string error;
        std::vector<std::string> leftOut;
        ASSERT_TRUE(RenameZipEntries(zipPath, "north ridge", &error, &leftOut)) << c.name << ": " << error;
        EXPECT_EQ(leftOut, c.leftOut) << c.name;

        platform::ZipArchive zip;
        ASSERT_TRUE(zip.Open(zipPath, platform::ZipArchive::Mode::Read));
        // The names are compared as a set, so the order of the entries after the renames is not
        // checked here; the order of leftOut is, through its vector.
        std::set<std::string> names;
        for (int64_t i = 0; i < zip.EntryCount(); ++i) {
            EXPECT_FALSE(zip.IsLinkEntry(i)) << c.name << ": " << zip.EntryName(i);
            names.insert(zip.EntryName(i));
        }
        zip.Discard();
        EXPECT_EQ(names, c.names) << c.name;
        for (const Layer& layer : c.layers) {
            const RasterFacts facts = OpenRaster(zipPath, layer.member);
            EXPECT_EQ(facts.value, layer.value) << c.name << ": " << layer.member;
            EXPECT_EQ(facts.description, layer.description) << c.name << ": " << layer.member;
            EXPECT_EQ(facts.unit, layer.unit) << c.name << ": " << layer.member;
        }
    }
}

// Rasters with dots in their names keep the side files GDAL looks for: their name without the
// last extension (.tfw, .prj) or their whole name (.aux.xml). Neither raster holds its own
// projection, so each reads back with one only through its side files.
TEST(ZipNames, SideFilesOfRastersWithDotsInTheirNames) {
    TempFolder folder;
    GDALAllRegister();
    OGRSpatialReference utm;
    ASSERT_EQ(utm.importFromEPSG(26911), OGRERR_NONE);
    char* wkt = nullptr;
    ASSERT_EQ(utm.exportToWkt(&wkt), OGRERR_NONE);
    // exportToWkt allocates the text and leaves it to the caller, so it is copied and freed before
    // wkt is used for the second export.
    const std::string utmWkt = wkt;
    CPLFree(wkt);
    // morphToESRI changes the object itself. It works on a copy because utm is still needed
    // unchanged for the comparison at the end.
    OGRSpatialReference esri(utm);
    ASSERT_EQ(esri.morphToESRI(), OGRERR_NONE);
    ASSERT_EQ(esri.exportToWkt(&wkt), OGRERR_NONE);
    const std::string prj = wkt;
    CPLFree(wkt);

    // A plain TIFF: no georeferencing of its own.
    auto tiff = [&folder](const std::string& name, float value) {
        const std::string path = folder / name;
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        // The baseline profile makes GDAL write no GeoTIFF tags. The option list ends with a null
        // pointer, and Create takes non-const strings.
        char* options[] = {const_cast<char*>("PROFILE=BASELINE"), nullptr};
        GDALDataset* dataset = driver->Create(path.c_str(), 4, 3, 1, GDT_Float32, options);
        // The lambda returns a string, so ASSERT_NE, which contains a plain return, would not
        // compile here. The check and the early return are separate for that reason.
        EXPECT_NE(dataset, nullptr) << name;
        if (!dataset)
            return path;
        float cells[12];
        for (float& cell : cells)
            cell = value;
        EXPECT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 3, cells, 4, 3, GDT_Float32, 0, 0,
                                                      nullptr),
                  CE_None);
        GDALClose(dataset);
        // GDAL may put what a baseline TIFF cannot hold into an aux file of its own. Removing it
        // leaves the side files in the zip as the only source; if there is none, nothing happens.
        std::filesystem::remove(path + ".aux.xml");
        return path;
    };
    auto text = [&folder](const std::string& name, const std::string& content) {
        const std::string path = folder / name;
        std::ofstream(path) << content;
        return path;
    };
    const std::string elev = tiff("elev.tif", 1500.0f);
    const std::string aspect = tiff("aspect.tif", 180.0f);
    // With 30 unit cells, the centre 500015, 5200015 puts the corner of the first cell at 500000,
    // 5200030.
    const std::string tfw = text("any.tfw", "30\n0\n0\n-30\n500015\n5200015\n");
    const std::string prjFile = text("any.prj", prj);
    const std::string aux = text("any.aux.xml", "<PAMDataset><SRS>" + utmWkt + "</SRS></PAMDataset>\n");
    // This format gives the lower left corner, so the top edge is 5199940 + 2 * 30 = 5200000. The
    // first number of the first row, 101, is the north-west cell.
    const std::string asc = text("fuel.asc", "ncols 2\nnrows 2\nxllcorner 500000\nyllcorner 5199940\n"
                                             "cellsize 30\nNODATA_value -9999\n101 102\n103 104\n");
    const std::string zipPath = folder / "north ridge.zip";
    // Each raster gets its projection by a different route: the first has both .prj and .aux.xml,
    // the second only .aux.xml, the third only .prj. All names start with "LF2022.", so matching
    // on the part before the first dot could not tell the rasters apart.
    WriteZipInOrder(zipPath, {{"LF2022.Elev.tif", elev},
                              {"LF2022.Asp.tif", aspect},
                              {"LF2022.Elev.tfw", tfw},
                              {"LF2022.Elev.prj", prjFile},
                              {"LF2022.Elev.tif.aux.xml", aux},
                              {"LF2022.Asp.tfw", tfw},
                              {"LF2022.Asp.tif.aux.xml", aux},
                              {"LF2022.Fuel.asc", asc},
                              {"LF2022.Fuel.prj", prjFile}});
    std::string error;
    std::vector<std::string> leftOut;
    ASSERT_TRUE(RenameZipEntries(zipPath, "north ridge", &error, &leftOut)) << error;
    EXPECT_EQ(leftOut, std::vector<std::string>{});
    platform::ZipArchive zip;
    ASSERT_TRUE(zip.Open(zipPath, platform::ZipArchive::Mode::Read));
    std::set<std::string> names;
    for (int64_t i = 0; i < zip.EntryCount(); ++i)
        names.insert(zip.EntryName(i));
    zip.Discard();
    EXPECT_EQ(names,
              (std::set<std::string>{"north ridge_LF2022.Elev.tif", "north ridge_LF2022.Elev.tfw",
                                     "north ridge_LF2022.Elev.prj", "north ridge_LF2022.Elev.tif.aux.xml",
                                     "north ridge_LF2022.Asp.tif", "north ridge_LF2022.Asp.tfw",
                                     "north ridge_LF2022.Asp.tif.aux.xml", "north ridge_LF2022.Fuel.asc",
                                     "north ridge_LF2022.Fuel.prj"}));
    const struct {
        const char* member;
        double value;
        double west, north; // of the raster's first cell
    } rasters[] = {{"north ridge_LF2022.Elev.tif", 1500, 500000, 5200030},
                   {"north ridge_LF2022.Asp.tif", 180, 500000, 5200030},
                   {"north ridge_LF2022.Fuel.asc", 101, 500000, 5200000}};
    for (const auto& r : rasters) {
        const std::string vsi = "/vsizip/" + zipPath + "/" + r.member;
        GDALDataset* dataset = GDALDataset::Open(vsi.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
        ASSERT_NE(dataset, nullptr) << r.member;
        const OGRSpatialReference* srs = dataset->GetSpatialRef();
        // The .prj holds the ESRI form of the projection and the .aux.xml the standard one, so the
        // systems are compared by meaning with IsSame and not as text.
        EXPECT_TRUE(srs && srs->IsSame(&utm)) << r.member << ": " << dataset->GetProjectionRef();
        double transform[6] = {};
        EXPECT_EQ(dataset->GetGeoTransform(transform), CE_None) << r.member;
        // Elements 0 and 3 of a GDAL transform are the outer corner of the first cell, not its
        // centre, hence 500000 where the world file says 500015.
        EXPECT_DOUBLE_EQ(transform[0], r.west) << r.member;
        EXPECT_DOUBLE_EQ(transform[3], r.north) << r.member;
        double value = 0;
        EXPECT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &value, 1, 1, GDT_Float64, 0, 0,
                                                      nullptr),
                  CE_None);
        EXPECT_EQ(value, r.value) << r.member;
        GDALClose(dataset);
    }
}

// The URL builders only join text, so no service is needed. The area is written as west, south,
// east, north with four decimals, separated by encoded blanks: 46 becomes 46.0000 and 47.123456 is
// rounded to 47.1235.
TEST(LandscapeJobUrls, SubmitAndJobPaths) {
    CLandscapeJob job;
    job.host = "svc.example:8443";
    job.submitUrl = "/gp/submitJob?";
    job.statusUrl = "/gp/jobs/%s";
    job.layerList = "Layer_List=E;S";
    job.resampleParameter = "&Resample_Resolution=60";
    job.west = -114.5;
    job.south = 46;
    job.east = -113.5;
    job.north = 47.123456;
    EXPECT_EQ(job.BuildSubmitUrl(), "/gp/submitJob?Layer_List=E;S&Resample_Resolution=60"
                                    "&Area_Of_Interest=-114.5000%2046.0000%20-113.5000%2047.1235&f=json");
    // The job id comes from the service's answer, so it is percent-encoded before it goes into the
    // path. With '/' and '?' encoded, an id such as this one stays a single path segment and
    // cannot start a query.
    job.jobId = "j 1/../x?y";
    EXPECT_EQ(job.BuildJobUrl(), "/gp/jobs/j%201%2F..%2Fx%3Fy");
    EXPECT_EQ(job.FullUrl("/a"), "https://svc.example:8443/a");
    // The status pattern needs exactly one %s. None, two, another conversion or a lone percent
    // sign at the end each give an empty URL.
    for (const char* bad : {"/gp/jobs/", "/gp/%s/%s", "/gp/%d/%s", "/gp/%s%"}) {
        job.statusUrl = bad;
        EXPECT_EQ(job.BuildJobUrl(), "") << bad;
    }
    // A percent escape such as %20 is part of the address and is kept as written beside the %s.
    job.statusUrl = "/gp/my%20jobs/%s";
    EXPECT_EQ(job.BuildJobUrl(), "/gp/my%20jobs/j%201%2F..%2Fx%3Fy");
}

// Runs one job against the stub as the progress dialog's worker does, without the waits.
struct StubRun {
    // Declared first and so destroyed last: the folder goes only after the stub, the job and the
    // thread data.
    TempFolder folder;
    std::string zip;
    std::string destination;
    std::unique_ptr<stubtest::StubService> stub;
    CLandscapeJob job;
    // Holds a pointer to job, which is declared before it and so outlives it.
    LandscapeJobThreadData data;

    explicit StubRun(const std::string& scenario, const std::string& certificate = "server") {
        zip = stubtest::SharedZip();
        destination = folder / "north ridge.zip";
        stub = std::make_unique<stubtest::StubService>(scenario, certificate);
        job.destinationPath = destination;
        job.host = stub->Host();
        job.submitUrl = stub->Prefix() + "/gp/submitJob?";
        job.statusUrl = stub->Prefix() + "/jobs/%s";
        job.layerList = "Layer_List=US_ELEV;US_SLP";
        job.caFile = stubtest::CaFile();
        job.userAgent = "Terrafetch";
        job.west = -114.5;
        job.east = -113.5;
        job.south = 46;
        job.north = 47;
        // The pointer leads into this same object, so a StubRun has to stay where it was built.
        data.job = &job;
        // Short waits keep a run with several polls quick; tests about waiting set their own
        // interval.
        data.pollInterval = std::chrono::milliseconds(20);
        data.downloadDelay = std::chrono::milliseconds(0);
    }
    // Blocks until the job has ended and gives the job's outcome, not the bool that
    // RunLandscapeJob returns.
    int Run() {
        RunLandscapeJob(data);
        return job.outcome;
    }
};

TEST(LandscapeJobStub, SuccessDownloadsAndRenamesTheZip) {
    StubRun run("success");
    ASSERT_TRUE(run.stub->Ready());
    ASSERT_FALSE(run.zip.empty());
    EXPECT_EQ(run.Run(), OutcomeDownloaded);
    const auto requests = run.stub->Requests();
    // The whole exchange in order: one submit, three polls until the job has succeeded, the query
    // for the output file, and the download. The stub lists the paths without its own prefix, and
    // the adjacent literals join into one request line.
    const std::vector<std::string> expected{"POST "
                                            "/gp/"
                                            "submitJob?Layer_List=US_ELEV;US_SLP&Area_Of_Interest=-114.5000%"
                                            "2046.0000%20-113.5000%2047.0000&f=json",
                                            "GET /jobs/j1?f=json",
                                            "GET /jobs/j1?f=json",
                                            "GET /jobs/j1?f=json",
                                            "GET /jobs/j1/results/Output_File?f=json",
                                            "GET /download/out.zip"};
    EXPECT_EQ(requests, expected);
    EXPECT_NE(run.job.statusResponse.find("esriJobSucceeded"), std::string::npos);
    EXPECT_NE(run.job.outputFileResponse.find("out.zip"), std::string::npos);

    platform::ZipArchive zip;
    ASSERT_TRUE(zip.Open(run.destination, platform::ZipArchive::Mode::Read));
    std::vector<std::string> names;
    for (int64_t i = 0; i < zip.EntryCount(); ++i)
        names.push_back(zip.EntryName(i));
    // A vector this time: the kept entries must stay in the order in which MakeServiceZip added
    // them.
    EXPECT_EQ(names, (std::vector<std::string>{"north ridge_lf_elev.tif", "north ridge_lf_slope.tif",
                                               "north ridge_lf_elev.tif.aux.xml"}));
    zip.Discard();
    // The metadata file names no raster of the zip: left out, and the job says so.
    EXPECT_EQ(run.job.leftOutEntries, std::vector<std::string>{"metadata/lf.xml"});
    // Both rasters open from inside the zip, each with its own values.
    for (const auto& [member, value] :
         {std::pair{"north ridge_lf_elev.tif", 1500.0}, {"north ridge_lf_slope.tif", 12.0}}) {
        const std::string vsi = "/vsizip/" + run.destination + "/" + member;
        GDALDataset* dataset = GDALDataset::Open(vsi.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
        ASSERT_NE(dataset, nullptr) << vsi;
        EXPECT_EQ(dataset->GetRasterXSize(), 4);
        double cell = 0;
        EXPECT_EQ(
            dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Float64, 0, 0, nullptr),
            CE_None);
        EXPECT_EQ(cell, value);
        GDALClose(dataset);
    }
}

TEST(LandscapeJobStub, EveryScenarioReachesItsOutcome) {
    // "longstatus" is the only scenario here that ends well. "nojobid" stops at the submit, the
    // next five fail while the job is being polled, and the rest fail once the service has
    // reported a result to fetch.
    const struct {
        const char* scenario;
        int outcome;
    } cases[] = {{"nojobid", OutcomeNotSubmitted},     {"statusfail", OutcomeFailed},
                 {"jobfailed", OutcomeFailed},         {"error", OutcomeFailed},
                 {"nonjson", OutcomeFailed},           {"bigstatus", OutcomeFailed},
                 {"longstatus", OutcomeDownloaded},    {"empty", OutcomeDownloadFailed},
                 {"html", OutcomeDownloadFailed},      {"httpurl", OutcomeDownloadFailed},
                 {"otherhost", OutcomeDownloadFailed}, {"results404", OutcomeDownloadFailed},
                 {"emptyzip", OutcomeDownloadFailed},  {"textzip", OutcomeDownloadFailed}};
    for (const auto& c : cases) {
        StubRun run(c.scenario);
        ASSERT_TRUE(run.stub->Ready()) << c.scenario;
        // An earlier download survives a failed job.
        { std::ofstream(run.destination) << "earlier"; }
        EXPECT_EQ(run.Run(), c.outcome) << c.scenario;
        if (c.outcome != OutcomeDownloaded) {
            EXPECT_EQ(stubtest::ReadText(run.destination), "earlier") << c.scenario;
            // Nothing of the refused answer stays beside it.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.folder.path), {}), 1)
                << c.scenario;
        }
        const auto requests = run.stub->Requests();
        const bool downloaded =
            std::find(requests.begin(), requests.end(), "GET /download/out.zip") != requests.end();
        const std::string scenario = c.scenario;
        // Separates the download failures into two kinds. "empty", "html", "emptyzip" and
        // "textzip" are refused after their bytes have been fetched, while "httpurl", "otherhost"
        // and "results404" must fail without the zip ever being requested from the stub.
        EXPECT_EQ(downloaded, scenario == "longstatus" || scenario == "empty" || scenario == "html" ||
                                  scenario == "emptyzip" || scenario == "textzip")
            << c.scenario;
    }
}

TEST(LandscapeJobStub, UnwritableDestinationGivesOutcomeFive) {
    StubRun run("success");
    ASSERT_TRUE(run.stub->Ready());
    // The parent folder does not exist and the job is expected not to create it, so the failure
    // lies with the local file and gets an outcome apart from the download failures.
    run.job.destinationPath = run.folder / "missing-folder/out.zip";
    EXPECT_EQ(run.Run(), OutcomeCannotCreateFile);
}

// The certificate is checked during the TLS handshake, before any HTTP is sent. The stub must
// therefore have logged no request at all, and the job counts as not submitted.
TEST(LandscapeJobStub, BadCertificatesFailTheSubmitAndWriteNothing) {
    for (const char* certificate : {"othername", "expired", "unknownca"}) {
        StubRun run("success", certificate);
        ASSERT_TRUE(run.stub->Ready()) << certificate;
        EXPECT_FALSE(RunLandscapeJob(run.data)) << certificate;
        EXPECT_EQ(run.job.outcome, OutcomeNotSubmitted) << certificate;
        EXPECT_TRUE(run.stub->Requests().empty()) << certificate;
        EXPECT_FALSE(std::filesystem::exists(run.destination)) << certificate;
    }
}

TEST(LandscapeJobStub, CancelAbortsAHeldStatusRequestAndSendsTheCancel) {
    StubRun run("hold");
    ASSERT_TRUE(run.stub->Ready());
    LandscapeJobThread thread;
    ASSERT_TRUE(thread.Start(run.data));
    // Wait until the stub holds the status request.
    for (int i = 0; i < 6000; ++i) {
        // The submit is the first request and the held status query the second. Polling stops
        // after 6000 rounds of 10 ms, about a minute, and the check after the loop then fails
        // instead of hanging.
        const auto requests = run.stub->Requests();
        if (requests.size() >= 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(run.stub->Requests().size(), 2u);
    // The clock starts right before the stop, so the time the stub took to receive the requests
    // does not count.
    const auto start = std::chrono::steady_clock::now();
    run.data.RequestStop();
    thread.Join();
    // Far below the 30 s the stub holds the answer: the transfer was aborted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(run.job.outcome, OutcomeCancelled);
    // Read after Join, when the worker can no longer change it.
    EXPECT_FALSE(run.data.running);
    const auto requests = run.stub->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], "GET /jobs/j1/cancel?f=json");
    // The answer to the cancel is stored where the status answers go, so the last known status is
    // that of the cancelled job.
    EXPECT_NE(run.job.statusResponse.find("esriJobCancelling"), std::string::npos);
}

TEST(LandscapeJobStub, CancelBetweenPollsWakesTheWorker) {
    StubRun run("never");
    ASSERT_TRUE(run.stub->Ready());
    // With 30 s between polls the worker sits in its wait when the stop arrives. The request list
    // below then has to go straight from the submit to the cancel, with no status query in
    // between.
    run.data.pollInterval = std::chrono::seconds(30);
    LandscapeJobThread thread;
    ASSERT_TRUE(thread.Start(run.data));
    // The stop comes once the submit's answer is taken, however long that takes on a loaded machine.
    bool submitted = false;
    for (int i = 0; i < 6000 && !submitted; ++i) {
        submitted = run.data.channel.Drain().status == "Request submitted..";
        if (!submitted)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(submitted);
    run.data.RequestStop();
    thread.Join();
    EXPECT_EQ(run.job.outcome, OutcomeCancelled);
    const auto requests = run.stub->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "GET /jobs/j1/cancel?f=json");
    // The end code and the outcome answer different questions: the service did accept this job, so
    // the end code says submitted although the outcome is cancelled.
    EXPECT_EQ(run.data.channel.GetEndCode(), JobEndSubmitted);
}

// Picks the log lines equal to the given one, so the size of the result counts them. The log also
// holds "ANSWER" lines, which tell how a held answer ended, and these are looked up in the same
// way.
std::vector<std::string> Requested(const stubtest::StubService& stub, const std::string& line) {
    std::vector<std::string> found;
    for (const std::string& request : stub.Requests())
        if (request == line)
            found.push_back(request);
    return found;
}

// The service holds its answer to the cancel until the test releases it: the worker ends first,
// the request and the removal of the partial download go on in the clean-up, and in the end the
// service has its cancel and the earlier file is all there is.
TEST(LandscapeJobStub, CancelDuringADownloadLeavesTheRestToTheCleanupAndNothingBehind) {
    StubRun run("heldcancel");
    ASSERT_TRUE(run.stub->Ready());
    { std::ofstream(run.destination) << "earlier"; }
    // Long enough that the cancel request does not time out while the stub holds its answer and
    // the test works through its checks.
    run.job.cancelTimeoutSeconds = 60;
    // Declared after run, so if an ASSERT ends the test early, the clean-up is destroyed while the
    // folder and the stub still exist.
    JobCleanup cleanup;
    run.data.cleanup = &cleanup;
    LandscapeJobThread thread;
    ASSERT_TRUE(thread.Start(run.data));
    bool downloading = false;
    for (int i = 0; i < 6000 && !downloading; ++i) {
        // More than 1 << 20 = 1048576 bytes beside the destination proves that the transfer is
        // under way and that there is a partial file to remove.
        downloading = stubtest::BytesBeside(run.folder.path, run.destination) > (1 << 20);
        if (!downloading)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(downloading);
    run.data.RequestStop();
    thread.Join();
    EXPECT_EQ(run.job.outcome, OutcomeCancelled);
    EXPECT_EQ(run.data.channel.GetEndCode(), JobEndSubmitted);
    // The worker did not wait for the answer, nor for the partial download to go.
    EXPECT_TRUE(Requested(*run.stub, "ANSWER /jobs/j1/cancel?f=json released").empty());
    EXPECT_TRUE(Requested(*run.stub, "ANSWER /jobs/j1/cancel?f=json unreleased").empty());
    // The partial file must still be there at this point, which shows that its removal was left to
    // the clean-up and not done by the worker before it ended.
    EXPECT_GT(stubtest::BytesBeside(run.folder.path, run.destination), 0);

    // Waits for the cancel to reach the stub before the release is sent, so that there is a held
    // answer to release.
    for (int i = 0; i < 6000 && Requested(*run.stub, "GET /jobs/j1/cancel?f=json").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::HttpOptions options;
    // The release goes over https to the same stub, so this client needs the test certificate
    // authority just as the job does.
    options.caFile = stubtest::CaFile();
    platform::Http http(options);
    EXPECT_TRUE(http.Get("https://" + run.stub->Host() + run.stub->Prefix() + "/release").IsSuccess());
    // The counts and the folder listing below are only final once the clean-up has finished its
    // work.
    cleanup.Finish();
    EXPECT_EQ(Requested(*run.stub, "GET /jobs/j1/cancel?f=json").size(), 1u);
    EXPECT_EQ(Requested(*run.stub, "ANSWER /jobs/j1/cancel?f=json released").size(), 1u);
    EXPECT_EQ(stubtest::ReadText(run.destination), "earlier");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.folder.path))
        left.push_back(entry.path().string());
    // The listing is recursive, so a partial file moved into a subfolder would be found as well.
    EXPECT_EQ(left, std::vector<std::string>{run.destination});
}

} // namespace

namespace {

// An answer without an end has to be cut by size. Status answers have a limit of 8 MB and
// downloads one that can be set; in both cases the reason names the limit that was hit.
TEST(LandscapeJobStub, EndlessAnswersStopAtTheirLimitsAndSayWhy) {
    {
        StubRun run("endlessstatus");
        ASSERT_TRUE(run.stub->Ready());
        EXPECT_EQ(run.Run(), OutcomeFailed);
        EXPECT_NE(run.job.failure.find("larger than 8 MB"), std::string::npos) << run.job.failure;
        EXPECT_TRUE(run.job.statusResponse.empty()); // the cut answer is not kept
    }
    {
        StubRun run("endlessdownload");
        ASSERT_TRUE(run.stub->Ready());
        // 2 << 20 is 2097152 bytes, which the failure text gives as 2 MB. The lower limit keeps
        // the test from having to transfer a full-sized download.
        run.job.maxDownloadBytes = 2 << 20;
        { std::ofstream(run.destination) << "earlier"; }
        EXPECT_EQ(run.Run(), OutcomeDownloadFailed);
        EXPECT_NE(run.job.failure.find("larger than 2 MB"), std::string::npos) << run.job.failure;
        EXPECT_EQ(stubtest::ReadText(run.destination), "earlier");
        // No temporary file is left beside the destination.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(run.folder.path)) {
            (void)entry;
            ++files;
        }
        // The one file is the earlier download, which was checked just above.
        EXPECT_EQ(files, 1u);
    }
}

// A status answer trickling in too slowly for the low-speed limit to stop it ends at the
// whole-request limit (300 s in use, 2 s here).
TEST(LandscapeJobStub, TricklingAnswerEndsAtTheRequestTimeLimit) {
    StubRun run("tricklestatus");
    ASSERT_TRUE(run.stub->Ready());
    // Shortens the limit on the whole request. The stub keeps sending, so a limit on idle time
    // alone would not end this run.
    run.job.answerTimeLimitSeconds = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run.Run(), OutcomeFailed);
    // A wide margin over the 2 s limit, so that a loaded machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(run.job.failure.find("Network level error"), std::string::npos) << run.job.failure;
}

TEST(LandscapeJobStub, FailuresSayWhatFailedAndRequestsNameTheProgram) {
    // The reason is a fragment to look for in the failure text. Where the rest of the text comes
    // from the network library, as for the refused connection to port 1, only the fixed start is
    // compared.
    const struct {
        const char* scenario;
        const char* certificate;
        const char* host; // empty: the stub's
        int outcome;
        const char* reason;
    } cases[] = {
        {"success", "unknownca", "", OutcomeNotSubmitted, "Network level error:\n\nSSL certificate problem"},
        {"success", "server", "127.0.0.1:1", OutcomeNotSubmitted, "Network level error:\n\n"},
        {"statusfail", "server", "", OutcomeFailed, "HTTP status 500"},
        {"jobfailed", "server", "", OutcomeFailed, "the job failed"},
        {"nojobid", "server", "", OutcomeNotSubmitted, "gave no job id"},
        {"html", "server", "", OutcomeDownloadFailed, "not a landscape zip archive"},
        {"emptyzip", "server", "", OutcomeDownloadFailed,
         "not a landscape zip archive: the archive is empty"},
        {"textzip", "server", "", OutcomeDownloadFailed, "not a landscape zip archive: it holds no raster"},
        {"otherhost", "server", "", OutcomeDownloadFailed, "not on the service's own https address"},
    };
    for (const auto& c : cases) {
        StubRun run(c.scenario, c.certificate);
        ASSERT_TRUE(run.stub->Ready()) << c.scenario;
        if (*c.host)
            run.job.host = c.host;
        EXPECT_EQ(run.Run(), c.outcome) << c.scenario;
        EXPECT_NE(run.job.failure.find(c.reason), std::string::npos) << c.scenario << ": " << run.job.failure;
        // The same reason must also reach the message built for the user, not just the job's own
        // field.
        EXPECT_NE(OutcomeMessage(run.job.outcome, run.destination, run.job.failure).find(c.reason),
                  std::string::npos);
    }
    StubRun run("success");
    ASSERT_EQ(run.Run(), OutcomeDownloaded);
    EXPECT_TRUE(run.job.failure.empty());
    // The log may hold lines of other runs against the server, so only those that begin with this
    // run's prefix are counted.
    const std::string agents = stubtest::ReadText(stubtest::RequestLog("server") + ".agents");
    size_t lines = 0;
    std::istringstream in(agents);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(run.stub->Prefix() + "/", 0) == 0) {
            ++lines;
            // The program name is taken as the text after the last blank, which works as long as
            // the name itself contains none.
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), "Terrafetch") << line;
        }
    // The six requests of a successful run: the submit, three polls, the output file query and the
    // download.
    EXPECT_EQ(lines, 6u);
}

TEST(JobMessages, NameMissingAddressesAndVersions) {
    TerrafetchConfig config;
    config.filePath = "/usr/share/quenlor6/terrafetch/Terrafetch.xml";
    const std::string user = "/home/u/.config/terrafetch/Terrafetch.xml";
    // With nothing configured, one message lists all three missing settings together with the file
    // that was read and the user's own file.
    const auto message = CheckServiceAddresses(config, user);
    ASSERT_TRUE(message);
    EXPECT_NE(
        message->find("\"connectURL\", \"submitURL\" and \"statusURL\" are empty in\n" + config.filePath),
        std::string::npos)
        << *message;
    EXPECT_NE(message->find(user), std::string::npos);
    config.connectUrl = "svc.example";
    config.submitUrl = "/submit?";
    // With two of the three set, only the missing one is named and the wording changes to the
    // singular "is empty".
    EXPECT_NE(CheckServiceAddresses(config, user)->find("\"statusURL\" is empty"), std::string::npos);
    config.statusUrl = "/jobs/%s";
    EXPECT_FALSE(CheckServiceAddresses(config, user));

    // The box and the destination are filled in properly, so the missing versions are the only
    // thing left for CheckRequest to report.
    BoxRequest box;
    box.north = 47;
    box.south = 46;
    box.west = -114.5;
    box.east = -113.5;
    box.destinationPath = "/tmp/a.zip";
    const auto noVersions = CheckRequest(config, box);
    ASSERT_TRUE(noVersions);
    // rfind with position 0 tests whether the message starts with this text, without searching the
    // rest.
    EXPECT_EQ(noVersions->rfind("Error: Select a TESSAVAL Version\n\nNo versions are configured", 0), 0u);
    EXPECT_NE(noVersions->find("\"tvversions\" in\n" + config.filePath), std::string::npos);
}

} // namespace
