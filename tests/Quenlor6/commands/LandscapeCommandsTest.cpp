// The landscape writers' commands: the destination dialog, the dispatch by extension, the refusal
// of the open landscape, the reload of edited themes, a run's raster export and the wind source
// grids.

#include "DocFixtures.h"

#include "Quenlor6/commands/LandscapeCommands.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Ui.h"
#include "tests/support/GdalRaster.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using testgdal::Cell;
using testgdal::Dataset;
using testgdal::Open;

// Counts the direct entries of a folder without descending, with a link counting as one entry. The
// tests compare the count before and after a command to show that it left no file behind, not even
// a partial one under another name.
size_t FileCount(const std::string& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A 10-layer landscape of 6 x 4 cells with its projection; fuel models 101..103, cover classes 1..4
// when the cover code is 0.
class LandscapeCommands : public ::testing::Test {
protected:
    // The writer callback counts bands from zero, while Cell in the tests counts them from one, so
    // band 3 here is band 4 there. A failed assertion in this helper ends only Load and not the
    // test that called it. The hints are cleared last so that a test sees just those of its own
    // command.
    void Load(int16_t coverCode = 1) {
        LcpSpec spec;
        spec.bands = 10;
        spec.unitCodes[4] = coverCode;
        spec.prjWkt = Utm11Wkt();
        WriteLcp(path, spec, [coverCode](int band, int row, int column) {
            // Fuel models repeat over the columns: column 0 holds 101, column 1 holds 102, column
            // 2 holds 103 and column 3 holds 101 again.
            if (band == 3)
                return 101 + column % 3;
            // With code 0 the cell at row 0, column 2 gets class 1 + 2 % 4 = 3; with another code
            // the whole layer is 40.
            if (band == 4)
                return coverCode == 0 ? 1 + (row + column) % 4 : 40;
            return 10 * (band + 1) + row;
        });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        host.hints.clear();
    }
    CTheme& Fuel() { return *doc.LandscapeThemes[3]; }
    // Picks the file dialogs out of everything the recording UI noted, in call order. The result
    // is a copy, so a list taken earlier does not grow with later commands.
    std::vector<platform::RecordingUi::Call> FileDialogs() {
        std::vector<platform::RecordingUi::Call> dialogs;
        for (const auto& call : ui->Calls())
            if (call.kind == "SaveFile" || call.kind == "OpenFile")
                dialogs.push_back(call);
        return dialogs;
    }

    // The order of these members matters: path is built from folder, and doc keeps a pointer to
    // host, so both must be constructed before their users and destroyed after them.
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    std::string path = folder.File("land.lcp");
};

} // namespace

TEST_F(LandscapeCommands, CreateAsksForADestinationRefusesTheOpenLandscapeAndDispatchesByExtension) {
    Load();
    const size_t before = FileCount(folder.Path());
    // No path is queued in the recording UI, and that is how these tests cancel a dialog.
    OnCreateLandscape(doc); // cancelled
    ASSERT_EQ(FileDialogs().size(), 1u);
    EXPECT_EQ(FileDialogs()[0].text, "Select Destination file");
    EXPECT_EQ(FileDialogs()[0].caption,
              "LCP and GeoTIFF Files (*.lcp;*.tif)|*.lcp;*.tif|Landscape Files (*.lcp)|*.lcp|GeoTIFF files "
              "(*.tif)|*.tif||");
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(FileCount(folder.Path()), before);

    // The open landscape in other letter case, and through a link, is refused.
    const std::string link = folder.File("link.lcp");
    fs::create_symlink(path, link);
    std::string upper = path;
    // Swaps the last eight characters, the length of "land.lcp", and leaves the folder part in its
    // own case.
    upper.replace(upper.size() - 8, 8, "LAND.LCP");
    for (const std::string& same : {upper, link}) {
        ui->Clear();
        ui->paths.push_back(same);
        ui->messageAnswers.push_back(platform::MsgResult::Yes); // replacing an existing file is asked first
        OnCreateLandscape(doc);
        ASSERT_FALSE(ui->Messages().empty()) << same;
        // The message names the path the document was opened from and not the one that was typed.
        // Only the last message is checked, because the question about replacing the file comes
        // first when the typed path exists.
        EXPECT_EQ(ui->Messages().back(), "Error! " + path + " is already in use") << same;
    }

    struct Case {
        const char* typed;
        const char* name;   // the file the dialog gives: a name without extension gets "lcp"
        const char* driver; // null: nothing written
    } cases[] = {{"out.LCP", "out.LCP", "LCP"},
                 {"out.Tif", "out.Tif", "GTiff"},
                 {"out.txt", "out.txt", nullptr},
                 {"noext", "noext.lcp", "LCP"}};
    // The extension picks the writer whatever its letter case. An extension that is neither of the
    // two, as in "out.txt", ends without a file and without a message.
    for (const Case& c : cases) {
        ui->Clear();
        ui->paths.push_back(folder.File(c.typed));
        OnCreateLandscape(doc);
        // The text after the check is evaluated only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(ui->Messages().empty()) << c.name << ": " << ui->Messages().front();
        Dataset d = Open(folder.File(c.name));
        if (!c.driver) {
            EXPECT_FALSE(fs::exists(folder.File(c.name))) << c.name;
            continue;
        }
        ASSERT_TRUE(d) << c.name;
        EXPECT_STREQ(d->GetDriver()->GetDescription(), c.driver);
        EXPECT_EQ(d->GetRasterCount(), 10);
        // Band 4 at column 2, row 1 is the fuel model 101 + 2 % 3 = 103. Read as row 2, column 1
        // it would be 102, so the check also catches swapped axes.
        EXPECT_EQ(Cell(d.get(), 4, 2, 1), 103);
    }
}

TEST_F(LandscapeCommands, SaveWritesEditedCellsEvenOverTheOpenLandscape) {
    Load();
    // SetCellValue takes the row first, while GetCellValue and Cell take the column first. This
    // edit is therefore read back as (2, 1).
    Fuel().SetCellValue(1, 2, 165);
    ui->paths.push_back(folder.File("edited.TIF"));
    OnSaveLandscape(doc);
    {
        // The block closes the dataset before the next save runs.
        Dataset d = Open(folder.File("edited.TIF"));
        ASSERT_TRUE(d);
        EXPECT_EQ(Cell(d.get(), 4, 2, 1), 165);
        // A neighbour that was not edited keeps its value: column 1 gives 101 + 1 = 102.
        EXPECT_EQ(Cell(d.get(), 4, 1, 1), 102);
    }
    ui->paths.push_back(path);
    ui->messageAnswers.push_back(platform::MsgResult::Yes); // replacing the landscape is asked
    // Unlike creating, saving may write over the open landscape; the one message is the question
    // about replacing it.
    OnSaveLandscape(doc);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages().front(), path + " already exists.\nDo you want to replace it?");
    {
        Dataset d = Open(path);
        ASSERT_TRUE(d);
        EXPECT_EQ(Cell(d.get(), 4, 2, 1), 165);
        // Elevation is the first band and holds 10 * 1 + row, so row 3 gives 13. The save must
        // carry the layers that were not edited too.
        EXPECT_EQ(Cell(d.get(), 1, 0, 3), 13);
    }
    // The themes still read: a reload after the save gives the saved cells.
    doc.LandscapeModified = true;
    OnReloadLandscape(doc);
    EXPECT_EQ(Fuel().GetCellValue(2, 1), 165);

    // Without a landscape there is nothing to save and no dialog.
    ui->Clear();
    CQNL4Doc empty;
    OnSaveLandscape(empty);
    EXPECT_TRUE(FileDialogs().empty());
}

TEST_F(LandscapeCommands, ReloadRestoresTheEditableLayersAsOpeningDid) {
    Load(0);
    // The cell at column 2, row 0 was written as class 3. Classes end at 4, so a larger value
    // proves that opening turned the class into a percentage, and the reload has to repeat that
    // conversion to give the same number.
    const float opened = doc.LandscapeThemes[4]->GetCellValue(2, 0);
    EXPECT_GT(opened, 4); // class 3 opened as percent
    Fuel().SetCellValue(0, 0, 165);
    doc.LandscapeThemes[4]->SetCellValue(0, 2, 5);
    doc.LandscapeThemes[0]->SetCellValue(0, 0, 999);
    doc.LandscapeModified = true;
    OnReloadLandscape(doc);
    EXPECT_EQ(Fuel().GetCellValue(0, 0), 101);
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(2, 0), opened);
    EXPECT_EQ(doc.LandscapeThemes[0]->GetCellValue(0, 0), 999); // elevation is not reloaded
    // The flag stays set after the reload, while the elevation cell above still differs from the
    // file.
    EXPECT_TRUE(doc.LandscapeModified);
    EXPECT_EQ(host.hints, std::vector<int>{0});
    EXPECT_TRUE(FileDialogs().empty());
}

TEST_F(LandscapeCommands, RasterOutputsPutFireEffectsInputsFirstThenTheOutputs) {
    Load();
    CRun run;
    run.isSpatialZelomRun = true;
    const std::vector<float> cells(6 * 4, 7.0f);
    // Builds a grid of 4 rows and 6 columns whose cells are all 7. Four rows of 30 above 8880 end
    // at 9000, and six columns from 1000 end at 1180.
    auto grid = [&](const char* name) {
        auto* theme = new CTheme;
        theme->CreateFromFloatGrid(name, 8880, 1000, 30, 30, 4, 6, -9999, cells.data(), 0, 10);
        return theme;
    };
    run.zelom.fuelbedTheme = grid("Fuelbed");
    run.zelom.duffTheme = grid("Duff FM");
    const char* outputs[] = {"Flame Length", "Rate of Spread", "Fireline Intensity", "Heat per Unit Area",
                             "Crown Fire Activity"};
    // Themes and legends are parallel lists: the legend at an index belongs to the theme at the
    // same index.
    for (const char* name : outputs) {
        run.themes.push_back(grid(name));
        run.legends.push_back(new CThemeLegendData);
        run.legends.back()->SetTheme(run.themes.back());
    }

    const std::string tif = folder.File("outputs.tif");
    OnRasterOutputsToGeoTiff(doc, run); // cancelled
    EXPECT_FALSE(fs::exists(tif));
    ui->paths.push_back(tif);
    OnRasterOutputsToGeoTiff(doc, run);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();
    Dataset d = Open(tif);
    ASSERT_TRUE(d);
    // Two inputs and five outputs make seven bands, so an input that the run does not hold takes
    // up no band.
    ASSERT_EQ(d->GetRasterCount(), 7);
    std::vector<std::string> names;
    for (int b = 1; b <= 7; ++b)
        names.push_back(d->GetRasterBand(b)->GetDescription());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Fuelbed", "Duff FM", "Flame Length", "Rate of Spread",
                                        "Fireline Intensity", "Heat per Unit Area", "Crown Fire Activity"}));

    CRun none;
    ui->Clear();
    ui->paths.push_back(folder.File("none.tif"));
    OnRasterOutputsToGeoTiff(doc, none);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"No output raster themes"});
    EXPECT_FALSE(fs::exists(folder.File("none.tif")));
}

TEST_F(LandscapeCommands, SourceGridsWriteTheImageAndItsDescriptionOrSayWhyNot) {
    Load();
    InstallRunDocumentLink();
    CRun run;
    // The command receives only the run, so the document has to be reachable through it.
    run.document = &doc;
    OnSaveSourceGrids(run); // cancelled
    ASSERT_EQ(FileDialogs().size(), 1u);
    EXPECT_EQ(FileDialogs()[0].caption, "GeoTIFF Files (*.tif)|*.tif||");
    EXPECT_TRUE(ui->Messages().empty());
    // Counted after the cancelled dialog, so the failed write below must leave neither an image
    // nor a description behind.
    const size_t before = FileCount(folder.Path());
    // The name has two dots on purpose: only the last extension may be exchanged, which gives
    // "winds.day2.xml" and not "winds.xml".
    const std::string tif = folder.File("winds.day2.tif");
    ui->paths.push_back(tif);
    OnSaveSourceGrids(run); // no series
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error writing " + tif});
    EXPECT_EQ(FileCount(folder.Path()), before);

    // A series of one grid: each list holds one entry to match gridCount, and each grid holds 6 *
    // 4 = 24 values.
    VantrelWindGridSeries& s = run.vantrelWindGrids;
    s.gridCount = 1;
    s.columns = 6;
    s.rows = 4;
    s.west = 1000;
    s.south = 8880;
    s.cellSize = 30;
    s.speedGrids = {std::vector<float>(24, 12.0f)};
    s.directionGrids = {std::vector<int16_t>(24, 270)};
    s.endTimes = {60};
    s.dateTimes = {"07/15 13:00"};
    s.inputSpeeds = {10};
    s.inputDirections = {270};
    s.inputSpeedUnits = {"mph"};
    ui->Clear();
    ui->paths.push_back(tif);
    OnSaveSourceGrids(run);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();
    EXPECT_TRUE(Open(tif));
    EXPECT_TRUE(fs::exists(folder.File("winds.day2.xml")));
}
