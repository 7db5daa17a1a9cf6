// Saving over files the user has: a save that fails part-way leaves every old file byte for byte,
// and no new file is left behind.
#include "OverlayTestSupport.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "ThemeTestSupport.h"
#include "platform/core/Ui.h"
#include "tests/support/SmallDisk.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Files written by this process cannot grow past the limit (writes fail with EFBIG), which makes
// every writer fail part-way the way a full disk would.
class FileSizeLimit {
public:
    // The limit holds for the whole process, log files included, so the object belongs in a scope
    // around just the save under test.
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ kills the process, so it is ignored before the limit drops; only then
        // does a write past it return an error.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit goes down. The hard one stays, because an ordinary process could not
        // raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal's old handling returns, so no write can meet both
        // the lowered limit and the default action.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

// Maps each file name to its bytes, so comparing two results finds changed, missing and added
// files at once, leftover temporary ones included. Subfolders are not entered.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// One way of saving: save takes the target path and returns 1 when it is written and 0 when it
// fails.
struct Writer {
    const char* name;
    const char* file;
    std::function<int(const std::string&)> save;
};

TEST(SafeSave, EveryWriterFailingPartWayLeavesTheOldFiles) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    GDALAllRegister();

    std::vector<float> cells(400);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<float>(i) * 0.25f;
    auto grid = MakeGrid(20, 20, cells, -9999.0f, 11);
    CThemeLegendData legend;
    legend.SetTheme(grid.get());

    CContourTheme contours;
    for (int k = 0; k < 20; ++k) {
        const float top = 10.0f + static_cast<float>(k);
        contours.Lines.push_back({static_cast<float>(k), {{0, 0}, {0, top}, {10, 10}, {10, 0}, {0, 0}}});
    }
    contours.PolygonFlag = 1;

    CVectorTheme fires;
    std::vector<FirePerimeterLines> perimeters;
    for (int k = 0; k < 20; ++k) {
        const float s = 5.0f + static_cast<float>(k);
        perimeters.push_back({{{0, 0}, {0, s}, {s, s}, {s, 0}, {0, 0}}});
    }
    fires.CreateFromPerimeters("fires", perimeters, std::vector<VectorThemePoint>(20), 30);

    CWindVectorTheme wind;
    auto direction = MakeGrid(20, 20, std::vector<float>(400, 90.0f), -9999.0f, 33);
    auto speed = MakeGrid(20, 20, cells, -9999.0f, 34);
    ASSERT_EQ(wind.CreateWindVectors(direction.get(), speed.get()), 1);

    const std::string wkt = WktOf(32611);
    // The lambdas hold references to the themes and wkt above, which must therefore outlive this
    // list.
    const std::vector<Writer> writers = {
        {"grid binary", "grid.bin", [&](const std::string& p) { return grid->SaveBinary(p); }},
        {"GeoTIFF export", "grid.tif",
         [&](const std::string& p) { return grid->ExportGeoTiff(wkt, p, legend); }},
        {"contour binary", "contours.bin", [&](const std::string& p) { return contours.SaveBinary(p); }},
        {"contour shapefile", "contours.shp",
         [&](const std::string& p) { return contours.SaveShapefile(p, wkt); }},
        {"vector binary", "fires.bin", [&](const std::string& p) { return fires.SaveBinary(p); }},
        {"vector shapefile", "fires.shp", [&](const std::string& p) { return fires.SaveShapefile(p, wkt); }},
        {"wind-vector shapefile", "wind.shp",
         [&](const std::string& p) { return wind.SaveShapefile(p, wkt, nullptr); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string path = folder.File(writer.file);
        ASSERT_EQ(writer.save(path), 1);
        // Taken after the first save has made the old files. The folder is shared, so it also
        // holds the files of the writers before, and damage to those would show too.
        const auto before = FolderContents(folder.Path());
        ASSERT_TRUE(before.count(writer.file));
        {
            // 300 bytes lets a shapefile's 100-byte header through but not the whole file, so
            // writing begins and then fails. The inner scope lifts the limit before the folder is
            // compared and the last save is tried.
            FileSizeLimit limit(300);
            EXPECT_EQ(writer.save(path), 0);
        }
        EXPECT_EQ(FolderContents(folder.Path()), before) << "old files changed or new ones left";
        // And once the disk has room again, the save goes through.
        ASSERT_EQ(writer.save(path), 1);
    }
}

// On a disk that fills part way through a shapefile, the save says so with the system's reason and
// the old files stay as they were.
TEST(SafeSave, AShapefileSaveOnADiskThatFillsSaysNoSpace) {
    ScopedThemeFolder folder;
    GDALAllRegister();
    const std::string disk = folder.File("disk");
    fs::create_directories(disk);
    const std::string wkt = WktOf(32611);

    // Each theme small (its save fits on the disk) and large (it does not).
    auto contoursOf = [](int count) {
        auto contours = std::make_shared<CContourTheme>();
        for (int k = 0; k < count; ++k) {
            const float top = 10.0f + static_cast<float>(k);
            contours->Lines.push_back({static_cast<float>(k), {{0, 0}, {0, top}, {10, 10}, {10, 0}, {0, 0}}});
        }
        return contours;
    };
    auto firesOf = [](int count) {
        auto fires = std::make_shared<CVectorTheme>();
        std::vector<FirePerimeterLines> perimeters;
        for (int k = 0; k < count; ++k) {
            const float s = 5.0f + static_cast<float>(k);
            perimeters.push_back({{{0, 0}, {0, s}, {s, s}, {s, 0}, {0, 0}}});
        }
        fires->CreateFromPerimeters("fires", perimeters, std::vector<VectorThemePoint>(perimeters.size()),
                                    30);
        return fires;
    };
    std::vector<std::unique_ptr<CTheme>> grids;
    auto windOf = [&](int size) {
        // The vector owns the grids until the test ends, and when it grows only the unique_ptrs
        // move, so the addresses given to CreateWindVectors stay valid.
        grids.push_back(MakeGrid(size, size, std::vector<float>(size * size, 90.0f), -9999.0f, 33));
        grids.push_back(MakeGrid(size, size, std::vector<float>(size * size, 12.5f), -9999.0f, 34));
        auto wind = std::make_shared<CWindVectorTheme>();
        wind->CreateWindVectors(grids[grids.size() - 2].get(), grids.back().get());
        return wind;
    };
    // The small themes give the old files and the large ones overrun the disk: 1500 contours of
    // five points have 1500 * 5 * 16 = 120000 bytes of coordinates alone, and a 60 by 60 grid has
    // 3600 cells against 4.
    const auto smallContours = contoursOf(2), largeContours = contoursOf(1500);
    const auto smallFires = firesOf(2), largeFires = firesOf(1500);
    const auto smallWind = windOf(2), largeWind = windOf(60);
    struct Save {
        const char* name;
        const char* file;
        std::function<int(const std::string&)> small, large;
    };
    const std::vector<Save> saves = {
        {"contour shapefile", "contours.shp",
         [&](const std::string& p) { return smallContours->SaveShapefile(p, wkt); },
         [&](const std::string& p) { return largeContours->SaveShapefile(p, wkt); }},
        {"vector shapefile", "fires.shp",
         [&](const std::string& p) { return smallFires->SaveShapefile(p, wkt); },
         [&](const std::string& p) { return largeFires->SaveShapefile(p, wkt); }},
        {"wind-vector shapefile", "wind.shp",
         [&](const std::string& p) { return smallWind->SaveShapefile(p, wkt, nullptr); },
         [&](const std::string& p) { return largeWind->SaveShapefile(p, wkt, nullptr); }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        const std::string path = disk + "/" + save.file;
        std::string why;
        // What the child saw: the small save's result, the large one's, the old files kept, the messages.
        const std::optional<std::string> seen = smalldisk::OnSmallDisk(
            disk, 96,
            [&] {
                // Set up inside the callback, since this runs in a child process whose memory is
                // gone afterwards; the returned string is what carries results and messages back.
                platform::ScopedRecordingUi ui;
                const int first = save.small(path);
                // Read between the two saves, so it holds what the small one wrote.
                const auto before = FolderContents(disk);
                const int second = save.large(path);
                // Two result digits and then kept or changed, so the wanted outcome (small save
                // done, large save failed, files unchanged) starts with 10kept; the messages
                // follow one to a line.
                std::string text = std::to_string(first) + std::to_string(second) +
                                   (FolderContents(disk) == before ? "kept" : "changed");
                for (const std::string& message : ui->Messages())
                    text += "\n" + message;
                return text;
            },
            why);
        // No value means the small disk could not be set up, with the reason in why. The test then
        // counts as skipped, and the remaining saves are not tried.
        if (!seen) {
            GTEST_SKIP() << "no small disk here: " << why;
        }
        EXPECT_EQ(seen->substr(0, 6), "10kept") << *seen;
        // The reason is the system's own text for ENOSPC, which tells a full disk from other write
        // errors.
        EXPECT_NE(seen->find(" could not be written: No space left on device."), std::string::npos) << *seen;
    }
}

TEST(SafeSave, ShapefileSideFilesGoAndComeWithTheSave) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    CContourTheme contours;
    contours.Lines.push_back({1.0f, {{0, 0}, {0, 10}, {10, 10}}});
    const std::string path = folder.File("c.shp");
    ASSERT_EQ(contours.SaveShapefile(path, WktOf(32611)), 1);
    ASSERT_TRUE(fs::exists(folder.File("c.prj")));
    // Saved again without a coordinate system, the old .prj does not stay with the new files.
    ASSERT_EQ(contours.SaveShapefile(path, ""), 1);
    EXPECT_FALSE(fs::exists(folder.File("c.prj")));
    // The count also catches temporary files left beside the three.
    EXPECT_EQ(FolderContents(folder.Path()).size(), 3u); // .shp, .shx, .dbf
}

TEST(SafeSave, ExportMarksOnlyClassLayersThematic) {
    ScopedThemeFolder folder;
    // GDALDataset::Open below finds no driver unless they are registered first.
    GDALAllRegister();
    // Two types expected to be thematic, 3 and 15, and two that are not, each written to its own
    // file.
    for (int layerType : {3, 15, 11, 17}) {
        SCOPED_TRACE(layerType);
        auto grid = MakeGrid(2, 2, {1, 2, 3, 1}, -9999.0f, layerType);
        CThemeLegendData legend;
        legend.SetTheme(grid.get());
        const std::string path = folder.File("t" + std::to_string(layerType) + ".tif");
        ASSERT_EQ(grid->ExportGeoTiff("", path, legend), 1);
        std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds);
        const bool classes = layerType == 3 || layerType == 15;
        // Bands count from 1. A missing item comes back null, which EXPECT_STREQ reports as a
        // failure instead of reading through it.
        EXPECT_STREQ(ds->GetRasterBand(1)->GetMetadataItem("RepresentationType"),
                     classes ? "THEMATIC" : "ATHEMATIC");
    }
}

} // namespace
