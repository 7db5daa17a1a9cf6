// quenlor_fuzz_seeds <folder>: the seeds of every harness, one folder each, made by our own
// writers (theme, vector, contour, preferences and layouts files, the sample landscape tool's
// landscape, stream and moistures) and small texts in the layouts the program writes.

#include "FuzzSupport.h"

#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/preferences/FactoryPreferences.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/settings/GridLayouts.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Set once by main before the first seed is written, since every path In returns starts from it.
fs::path root;

// Creates the harness's folder on demand, so callers can open or copy to the returned path at
// once. A folder that already exists is left as it is.
fs::path In(const std::string& harness, const std::string& name) {
    fs::create_directories(root / harness);
    return root / harness / name;
}

// Binary mode keeps line ends and zero bytes exactly as given. A file left by an earlier run is
// truncated and replaced.
void Text(const std::string& harness, const std::string& name, const std::string& text) {
    std::ofstream(In(harness, name), std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file prefixed with the byte some harnesses read first (kind flags).
void Prefixed(const std::string& harness, const std::string& name, char first, const fs::path& from) {
    // The byte goes in front because a harness such as VectorBinaryHarness takes data[0] as flags
    // and treats only the rest as the file.
    Text(harness, name, std::string(1, first) + Bytes(from));
}

// A small corner of the sample landscape: seeds stay a few kilobytes.
sample::Landscape SmallLandscape(int bands) {
    // The full landscape is kept in big because each band of small is emptied before it is
    // refilled from the same cells.
    const sample::Landscape big = sample::BuildLandscape(1);
    sample::Landscape small = big;
    small.columns = 12;
    small.rows = 9;
    for (int b = 0; b < sample::BandCount; ++b) {
        small.bands[b].clear();
        // Cells go in row by row from row 0, column 0, giving 12 x 9 = 108 values per band. Bands
        // at or past the requested count get zeros instead of staying empty, so every band matches
        // the new size. With bands = 5, indexes 0 to 4 hold real cells and the others hold zeros.
        for (int r = 0; r < small.rows; ++r)
            for (int c = 0; c < small.columns; ++c)
                small.bands[b].push_back(b < bands ? big.At(b, r, c) : 0);
    }
    return small;
}

// Builds each landscape in the scratch folder first, then copies it to every harness that reads
// that format.
void Landscapes(const fs::path& scratch) {
    std::string error;
    // The count sets how many bands carry data, and it is also part of the name, as in land5.lcp,
    // so the three seeds do not overwrite each other.
    for (int bands : {5, 8, 10}) {
        const fs::path lcp = scratch / ("land" + std::to_string(bands) + ".lcp");
        if (!sample::WriteLandscape(SmallLandscape(bands), lcp, error))
            std::fprintf(stderr, "seeds: %s\n", error.c_str());
        for (const char* harness : {"landscape_lcp", "engine_landscape"})
            fs::copy_file(lcp, In(harness, lcp.filename().string()), fs::copy_options::overwrite_existing);
    }
    // An eight-band GeoTIFF of the same cells.
    const sample::Landscape small = SmallLandscape(8);
    // The lookup relies on main having called GDALAllRegister.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    const std::string tif = (scratch / "land.tif").string();
    GDALDataset* ds = driver->Create(tif.c_str(), small.columns, small.rows, 8, GDT_Int16, nullptr);
    // GDAL's order is west edge, cell width, rotation, north edge, rotation, cell height. The
    // height is negative because rows run south from the north edge: row 2 starts at north - 2 *
    // cellSize.
    double transform[6] = {small.west, small.cellSize, 0, small.north, 0, -small.cellSize};
    ds->SetGeoTransform(transform);
    for (int b = 0; b < 8; ++b) {
        // RasterIO takes a non-const buffer even when writing, and small is const, so each band is
        // copied. GDAL numbers bands from 1, hence b + 1 below.
        std::vector<int16_t> cells = small.bands[b];
        if (ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, 0, small.columns, small.rows, cells.data(),
                                               small.columns, small.rows, GDT_Int16, 0, 0) != CE_None)
            std::fprintf(stderr, "seeds: cannot write %s\n", tif.c_str());
    }
    // Closing flushes the cells to disk, so it has to come before the copies.
    GDALClose(ds);
    for (const char* harness : {"landscape_tiff", "engine_landscape"})
        fs::copy_file(tif, In(harness, "land.tif"), fs::copy_options::overwrite_existing);
    sample::WriteWeatherStream(sample::BuildWeather(1), In("weather_stream", "sample.wxs"), error);
    sample::WriteFuelMoistures(SmallLandscape(10), In("fuel_moistures", "sample.fms"), error);
}

void Grids(const fs::path& scratch) {
    // Four columns by three rows with CRLF line ends, one NODATA cell in the second row and one
    // fractional value.
    const std::string asc = "ncols 4\r\nnrows 3\r\nxllcorner 600000\r\nyllcorner 4889910\r\ncellsize 30\r\n"
                            "NODATA_value -9999\r\n1 2 3 4\r\n5 6 -9999 8\r\n9 10.5 11 12\r\n";
    Text("ascii_grid", "small.asc", asc);
    Text("wind_grid", "speed.asc", asc);
    // The variant placed by cell centre, with LF line ends and no NODATA line. A centre at 15 with
    // 30-unit cells puts the corner at 0.
    Text("ascii_grid", "centre.asc",
         "ncols 2\nnrows 2\nxllcenter 15\nyllcenter 15\ncellsize 30\n0 90\n180 270\n");
    CTheme theme;
    const float cells[] = {1, 2, 3, 4, 5, 6, -9999, 8, 9, 10, 11, 12};
    // The 3 and 4 must multiply to the twelve values in cells.
    theme.CreateFromFloatGrid("grid", 4889910, 600000, 30, 30, 3, 4, -9999, cells, 0, 10);
    theme.SaveBinary((scratch / "grid.qth").string());
    fs::copy_file(scratch / "grid.qth", In("grid_binary", "grid.qth"), fs::copy_options::overwrite_existing);
}

void Overlays(const fs::path& scratch) {
    // The first path is a ring that repeats its first point at the end; the second is an open line
    // of two points.
    const std::vector<std::vector<MapPoint>> paths = {{{0, 0}, {300, 0}, {300, 300}, {0, 0}},
                                                      {{50, 50}, {120, 80}}};
    CVectorTheme lines;
    lines.CreateFromPaths("lines", 300, 0, 0, 300, paths);
    lines.LineStyle = 3;
    lines.SaveBinary((scratch / "lines.qvt").string());
    // 8 sets only bit 3, so VectorBinaryHarness clears the perimeter, spot and ember flags and
    // passes 1 as LoadBinary's second argument.
    Prefixed("vector_binary", "lines.qvt", 8, scratch / "lines.qvt");
    CVectorTheme fires;
    // One record for the one perimeter passed below.
    std::vector<VectorThemePoint> records(1);
    records[0] = {0, 10, 20, 5.5};
    FirePerimeterLines perimeter = {{{0, 0}, {90, 0}, {90, 90}, {0, 0}}};
    fires.CreateFromPerimeters("fires", {perimeter}, records, 30);
    fires.SaveBinary((scratch / "fires.qvt").string());
    Prefixed("vector_binary", "fires.qvt", 8, scratch / "fires.qvt");

    lines.SaveShapefile((scratch / "lines.shp").string(), "");
    // The order matters: ShapefileHarness names the parts by position, .shp, then .shx, then .dbf.
    std::string shp = Bytes(scratch / "lines.shp") + "\n--part--\n" + Bytes(scratch / "lines.shx") +
                      "\n--part--\n" + Bytes(scratch / "lines.dbf");
    Text("shapefile", "lines.bin", shp);

    CContourTheme contours;
    ContourLine line;
    line.Level = 100;
    line.Points = {{0, 0}, {100, 50}, {200, 0}};
    contours.Lines.push_back(line);
    contours.SaveBinary((scratch / "contours.qct").string());
    Prefixed("contour_binary", "contours.qct", 1, scratch / "contours.qct");
}

// The preferences seed comes from the program's own writer, filled with the factory values, so it
// follows whatever that writer puts out.
void Settings(const fs::path& scratch) {
    AppSettings settings;
    SetFactoryPreferences(settings);
    settings.WriteConfigFile((scratch / "Quenlor6.cfg").string());
    fs::copy_file(scratch / "Quenlor6.cfg", In("preferences", "factory.cfg"),
                  fs::copy_options::overwrite_existing);
    Text("layouts", "layouts.json",
         "{\"version\":1,\"grids\":{\"wxs\":{\"columns\":[40,60,60],\"rows\":20},"
         "\"wtr\":{\"columns\":[30,30],\"rows\":18}}}");
}

void Texts() {
    // The second day carries two more figures than the others (1300 1500), so both line lengths
    // are seeded.
    Text("daily_weather", "sample.wtr",
         "ENGLISH\n7 1 0 600 1500 40 60 80 20 1000\n7 2 5 600 1500 42 65 85 25 1000 1300 1500\n"
         "7 3 0 600 1500 45 70 70 15 1000\n");
    Text("daily_wind", "sample.wnd", "ENGLISH\n7 1 0000 5 225 10\n7 1 1200 10 240 20\n7 2 0000 3 200 0\n");
    Text("fuel_models", "sample.fmd",
         "ENGLISH\n14 C14 1.0 0.5 0.25 0.1 0.2 dynamic 2000 1800 1500 1.0 25 8000 8000\n");
    // The second line has one more figure than the first, again to seed both lengths.
    Text("fuel_moistures", "small.fms", "0 6 7 8 60 90\n1 5 6 7 50 80 12\n");
    Text("adjustments", "sample.adj", "1 1.0\n2 0.5\n102 1.25\n");
    // Each count must match the lines after it: RAWS: 3 is followed by three records. Those run
    // from July 1 0700 to July 2 1500 and so enclose the conditioning period, July 1 0800 to July
    // 2 1400.
    Text("engine_inputs", "stream.input",
         "Quenlor-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90\n"
         "CONDITIONING_PERIOD_START: 07 01 0800\nCONDITIONING_PERIOD_END: 07 02 1400\n"
         "RAWS_ELEVATION: 1000\nRAWS_UNITS: English\nRAWS: 3\n2012 7 1 0700 70 40 0.00 5 180 0\n"
         "2012 7 2 0700 75 35 0.00 6 190 0\n2012 7 2 1500 80 30 0.00 7 200 0\n"
         "WIND_SPEED: 10\nWIND_DIRECTION: 225\nFOLIAR_MOISTURE_CONTENT: 100\nCROWN_FIRE_METHOD: Finney\n"
         "NUMBER_PROCESSORS: 1\nSPREADRATE:\n");
    // The same opening, but with daily weather and wind tables of two lines each in place of the
    // RAWS records.
    Text("engine_inputs", "daily.input",
         "Quenlor-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90\n"
         "CONDITIONING_PERIOD_START: 07 01 0800\nCONDITIONING_PERIOD_END: 07 02 1400\n"
         "WEATHER_DATA: 2\n7 1 0 600 1500 40 60 80 20 1000\n7 2 0 600 1500 45 70 70 15 1000\n"
         "WEATHER_DATA_UNITS: English\nWIND_DATA: 2\n7 1 0000 5 225 10\n7 2 1200 10 240 20\n"
         "WIND_DATA_UNITS: English\nWIND_SPEED: 10\nWIND_DIRECTION: 225\n");
}

// Seeds of the harnesses of the newer readers: the layouts those readers take, in small texts.
void NewerTexts(const fs::path& scratch) {
    const std::string part = "\n--part--\n";
    const std::string grid = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n"
                             "5 6 7\n8 9 10\n";
    // The list names speed.asc and direction.asc, and two grid parts follow it; both hold the same
    // cells.
    Text("atmosphere", "winds.atm",
         "ENGLISH\n06 01 0800 speed.asc direction.asc\n06 01 1200 speed.asc direction.asc\n" + part + grid +
             part + grid);
    // The zero byte is built by count because a "\0" literal would be taken as an empty string and
    // the byte lost.
    Text("effects_grid", "fuelbed.asc", std::string(1, '\0') + grid);
    Text("rules", "rules.xml",
         "<rules><rule name=\"r\" theme=\"Fuel Model\" from=\"101\" to=\"102\" operation=\"set\" "
         "value=\"103\"/></rules>\n");
    // Reads back the seed Texts wrote, so Texts must run first.
    Text("run_import", "run.input", Bytes(In("engine_inputs", "stream.input")));
    // The one job's destination differs from the /tmp/land.zip that HistoryHarness appends, so its
    // check on the last job can tell the two apart.
    Text("history", "TerrafetchHistory.xml",
         "<?xml version=\"1.0\"?>\n<TerrafetchHistory><Layout SortAscending=\"1\" SortCol=\"0\"/>"
         "<Job Jobdate=\"2024-04-20 10:00:00\" North=\"45\" South=\"44\" West=\"-115\" East=\"-114\" "
         "Destination=\"/tmp/a.zip\" Resolution=\"30\"/></TerrafetchHistory>\n");
    Text("terrafetch_answers", "status.json",
         "{\"jobId\":\"j1\",\"jobStatus\":\"esriJobSucceeded\",\"messages\":[{\"type\":\"x\","
         "\"description\":\"done\"}],\"results\":{\"Output_File\":{\"paramUrl\":\"results/Output_File\"}}}");
    // First byte 0 picks the observation XML, as 0 % 3 is 0. The row's time is the start of the
    // period the harness requests.
    Text("skyfetch_answers", "observations.xml",
         std::string(1, '\0') +
             "<rows><row><date_time>2024-04-18T00:00:00Z</date_time><air_temp>50</air_temp>"
             "<relative_humidity>40</relative_humidity><wind_speed>5</wind_speed>"
             "<wind_direction>180</wind_direction><precip>0</precip></row></rows>");
    // First byte 1 picks the station-data CSV. With no second part, no forecast is appended.
    Text("skyfetch_answers", "stations.csv",
         std::string(1, '\1') +
             "Station_ID,Date_Time,air_temp_set_1,relative_humidity_set_1,"
             "wind_speed_set_1,wind_direction_set_1\nKMSO,2024-04-18T00:00:00Z,50,40,5,180\n");
    // An even first byte selects the CSV reader, an odd one the JSON reader, as in the next seed.
    Text("station_lists", "stations.csv",
         std::string(1, '\0') + "id,name,lat,lon,elevation\nKMSO,Missoula,46.9,-114.1,3200\n");
    Text("station_lists", "stations.json",
         std::string(1, '\1') +
             "{\"STATION\":[{\"STID\":\"KMSO\",\"NAME\":\"Missoula\",\"LATITUDE\":\"46.9\","
             "\"LONGITUDE\":\"-114.1\",\"ELEVATION\":\"3200\"}]}");
    // A project and its data zip as the program saves them, and an archive of them.
    sample::Landscape small = SmallLandscape(8);
    const fs::path lcp = scratch / "land.lcp";
    std::string error;
    sample::WriteLandscape(small, lcp, error);
    fuzz::Host host;
    CQNL4Doc doc(&host);
    // LoadLandscape returns 0 on success; otherwise neither the project nor the archive seed is
    // made.
    if (doc.LoadLandscape(lcp.string()) == 0) {
        const fs::path project = scratch / "p.qnl";
        if (SaveProject(doc, project.string(), nullptr)) {
            // The project goes first and its zip second, the order in which ProjectFileHarness
            // writes its parts back out.
            Text("project_file", "saved.bin", Bytes(project) + part + Bytes(scratch / "p.qzp"));
            std::vector<std::string> missing;
            std::string why;
            bool cancelled = false;
            if (WriteProjectArchive(doc, project.string(), (scratch / "p.qza").string(), nullptr, missing,
                                    why, cancelled))
                fs::copy_file(scratch / "p.qza", In("project_archive", "saved.qza"),
                              fs::copy_options::overwrite_existing);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    fs::create_directories(root);
    // Must precede Landscapes, which asks GDAL for its GTiff driver.
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    const fs::path scratch = fuzz::Folder();
    Landscapes(scratch);
    Grids(scratch);
    Overlays(scratch);
    Settings(scratch);
    Texts();
    // Runs after Texts because it copies a seed written there.
    NewerTexts(scratch);
    return 0;
}
