// The landscape writers in the program's own windows on a (virtual) display: Create, Save and
// Reload Landscape, a run's raster outputs and the LCP-to-GeoTIFF converter, each reached through
// its command after the program started with the sample landscape.

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Ui.h"
#include "tests/support/GdalRaster.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/TestFiles.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <wx/init.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

using testgdal::Cell;
using testgdal::Dataset;
using testgdal::Open;

// What gdalinfo shows of a GeoTIFF copied alone, without its side file, into a folder of its own.
std::string InfoCopiedAlone(const std::string& path) {
    // The counter gives each call a folder of its own, alone-1, then alone-2. copy_file throws if
    // the target exists, so two files of the same name must not share a folder.
    static int copies = 0;
    const fs::path folder = fs::path(path).parent_path() / ("alone-" + std::to_string(++copies));
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(path).filename();
    fs::copy_file(path, copy);
    // Error output is joined to the normal output, so a failing gdalinfo shows its reason in the
    // test's message.
    return testfiles::CommandOutput("gdalinfo '" + copy.string() + "' 2>&1");
}

void ExpectLandscapeBandsNamed(const std::string& path) {
    SCOPED_TRACE(path);
    // GDAL also takes band names from an .aux.xml file next to the raster. Reading a lone copy
    // proves that the names and units are in the GeoTIFF itself.
    const std::string info = InfoCopiedAlone(path);
    for (const char* shown :
         {"Description = Elevation", "Unit Type: Meters", "Description = Fuel Model", "Unit Type: Class",
          "Description = Canopy Bulk Density", "Unit Type: Kilograms per cubic meter * 100"})
        EXPECT_NE(info.find(shown), std::string::npos) << shown << "\n" << info;
}

using wxtest::Press;

std::string EditText(wxWindow* dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return edit ? edit->GetValue().utf8_string() : "<none>";
}

class LandscapeWritersWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-landscape-writers")); }

    // The main frame is asked as wxWidgets asks before it shows a menu item. If no handler sets a
    // state the item counts as enabled, because a menu would leave it as it is.
    bool Enabled(int id) {
        wxUpdateUIEvent event(WxId(id));
        event.SetEventObject(child);
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : true;
    }
    // The pointer is the tree's own handle for an item, as FindItem returns it and a run keeps it
    // in treeItem. Null fails here, but the failure does not end the calling test.
    void Focus(void* item) {
        ASSERT_NE(item, nullptr);
        tree->SetFocusedItem(wxTreeItemId(item));
        Pump(2);
    }
    // The latest message, or an empty string if there is none.
    std::string Message() const { return ui.Messages().empty() ? "" : ui.Messages().back(); }
};

} // namespace

TEST_F(LandscapeWritersWindowTest, CreateSaveAndReloadThroughTheirCommands) {
    // The expected size and cells come from the sample builder, not from what the program has
    // loaded.
    const sample::Landscape sample = sample::BuildLandscape(1);
    Focus(tree->Tree().FindItem([this](const CTreeItem& d) {
        return d.Kind == treekind::Area && d.Area == doc->AnalysisAreas.front();
    }));
    EXPECT_TRUE(Enabled(doccmd::CreateLandscape));
    EXPECT_TRUE(Enabled(doccmd::SaveLandscape));
    EXPECT_FALSE(Enabled(doccmd::ReloadLandscape)); // nothing edited yet

    // Create Landscape: cancelled, the open landscape refused, then as .lcp and as GeoTIFF.
    Command(doccmd::CreateLandscape);
    // No path is queued, so the file dialog counts as cancelled, and that must pass without a
    // message.
    EXPECT_TRUE(ui.Messages().empty());
    ui.paths.push_back(landscape);
    ui.messageAnswers.push_back(platform::MsgResult::Yes); // the dialog asks before replacing it
    Command(doccmd::CreateLandscape);
    EXPECT_EQ(Message(), "Error! " + doc->LandscapeFile + " is already in use");
    for (const char* name : {"copy.lcp", "copy.tif"}) {
        // Earlier messages and answers are dropped, so the check for an empty list judges this
        // round alone.
        ui.Clear();
        ui.paths.push_back(root + "/" + name);
        Command(doccmd::CreateLandscape);
        EXPECT_TRUE(ui.Messages().empty()) << Message();
        Dataset d = Open(root + "/" + name);
        ASSERT_TRUE(d) << name;
        EXPECT_EQ(d->GetRasterCount(), 10);
        EXPECT_EQ(d->GetRasterXSize(), sample.columns);
        // The argument order differs between the calls: Cell and GetCellValue take column 7 and
        // then row 5, while At and SetCellValue take the row first. Bands count from 1 and
        // LandscapeThemes from 0, so band 4 is the theme at index 3.
        EXPECT_EQ(Cell(d.get(), 4, 7, 5), sample.At(sample::FuelModel, 5, 7));
    }
    ExpectLandscapeBandsNamed(root + "/copy.tif");

    // An edited cell: Save Landscape writes it, Reload brings back the file's cell.
    CTheme* fuel = doc->LandscapeThemes[3];
    ASSERT_NE(fuel, nullptr);
    const int original = static_cast<int>(fuel->GetCellValue(7, 5));
    // The new value always differs from the old: a cell of 165 becomes 101, and any other becomes
    // 165.
    const int edited = original == 165 ? 101 : 165;
    fuel->SetCellValue(5, 7, static_cast<float>(edited));
    // SetCellValue is called here directly and not through an edit command, so the test sets the
    // flag itself. Reload Landscape is enabled by it.
    doc->LandscapeModified = true;
    EXPECT_TRUE(Enabled(doccmd::ReloadLandscape));
    ui.Clear();
    // The upper-case extension checks that the format is chosen without regard to case.
    ui.paths.push_back(root + "/edited.TIF");
    Command(doccmd::SaveLandscape);
    EXPECT_TRUE(ui.Messages().empty()) << Message();
    {
        Dataset d = Open(root + "/edited.TIF");
        ASSERT_TRUE(d);
        EXPECT_EQ(Cell(d.get(), 4, 7, 5), edited);
    }
    ExpectLandscapeBandsNamed(root + "/edited.TIF");
    Command(doccmd::ReloadLandscape);
    // The original value must return, not the edited one, so saving a copy has not made that copy
    // the project's landscape. `fuel` is used again, which relies on the reload refilling the same
    // theme object.
    EXPECT_EQ(fuel->GetCellValue(7, 5), original);
    doc->LandscapeModified = false;

    // The program opens what it wrote as a landscape.
    CQNL4Doc reopened;
    // LoadLandscape returns 0 on success. A second document is used so that the project on screen
    // stays as it is.
    EXPECT_EQ(reopened.LoadLandscape(root + "/copy.tif"), 0);
    EXPECT_EQ(reopened.LandscapeThemes[3]->GetCellValue(7, 5), original);
}

TEST_F(LandscapeWritersWindowTest, RasterOutputsOfTheSelectedRun) {
    auto& hooks = GetDocDialogHooks();
    const auto runSheet = hooks.ShowRunSheet;
    // The run sheet is replaced by nothing, so that OnNewRun returns without a window waiting for
    // input. The hook is put back before the first assertion; a failure there would otherwise
    // leave later tests without a sheet.
    hooks.ShowRunSheet = [](CRun&) {};
    CRun* run = OnNewRun(*doc, NewRunKind::Basic);
    hooks.ShowRunSheet = runSheet;
    ASSERT_NE(run, nullptr);
    const CTheme* elevation = doc->LandscapeThemes[0];
    // One factor is widened to size_t before multiplying. Each cell holds 12.5, a value that needs
    // a floating-point band.
    std::vector<float> cells(static_cast<size_t>(elevation->Rows) * elevation->Columns, 12.5f);
    for (const char* name : {"Flame Length", "Rate of Spread", "Fireline Intensity"}) {
        auto* theme = new CTheme;
        // The grids take their corner, cell size and dimensions from the elevation theme, so all
        // three cover the same cells and fit into one file. A result of 1 means success.
        ASSERT_EQ(theme->CreateFromFloatGrid(name, elevation->South, elevation->West, elevation->CellWidth,
                                             elevation->CellHeight, elevation->Rows, elevation->Columns,
                                             -9999, cells.data(), 0, 10),
                  1);
        run->themes.push_back(theme);
        // Each theme gets its legend at the same index of the second list.
        run->legends.push_back(new CThemeLegendData);
        run->legends.back()->SetTheme(theme);
    }
    // The raster command works on the run selected in the tree, so its item has to be focused
    // first.
    Focus(run->treeItem);
    const std::string tif = root + "/outputs.tif";
    Command(doccmd::RunRastersToGeoTiff); // cancelled
    EXPECT_FALSE(fs::exists(tif));
    ui.paths.push_back(tif);
    Command(doccmd::RunRastersToGeoTiff);
    EXPECT_TRUE(ui.Messages().empty()) << Message();
    Dataset d = Open(tif);
    ASSERT_TRUE(d);
    // The bands follow the order in which the themes were added, which makes Fireline Intensity
    // the third.
    ASSERT_EQ(d->GetRasterCount(), 3);
    EXPECT_STREQ(d->GetRasterBand(3)->GetDescription(), "Fireline Intensity");
    EXPECT_EQ(d->GetRasterBand(1)->GetRasterDataType(), GDT_Float32);
    const std::string info = InfoCopiedAlone(tif);
    EXPECT_NE(info.find("Description = Fireline Intensity"), std::string::npos) << info;
    EXPECT_NE(info.find("Description = Flame Length"), std::string::npos) << info;
}

TEST_F(LandscapeWritersWindowTest, TheConverterDialogThroughItsCommand) {
    // A copy of the sample without its projection file.
    const std::string bare = root + "/bare.lcp";
    fs::copy_file(landscape, bare, fs::copy_options::overwrite_existing);
    const std::string prj = fs::path(landscape).replace_extension(".prj").string();
    // The sample must have a projection file beside it, since the dialog is later given this one
    // for the copy that lacks it.
    ASSERT_TRUE(fs::exists(prj));
    const std::string out = root + "/converted.tif";

    bool ran = false;
    // The script is queued before the command, because Command comes back only when the dialog has
    // closed. It can use the test's locals by reference for the same reason.
    wxTheApp->CallAfter([&] {
        CConvertLCPtoGeoTiffDlg* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<CConvertLCPtoGeoTiffDlg*>(window); found && found->IsShown())
                dialog = found;
        if (!dialog) {
            ADD_FAILURE() << "converter not shown";
            return;
        }
        ran = true;
        EXPECT_EQ(dialog->GetTitle().utf8_string(), "Convert LCP to GeoTIFF");
        EXPECT_FALSE(dialog->FindWindow(1355)->IsEnabled());
        // OK checks the source first, then the projection, then the destination, and stops at the
        // first one missing. The dialog stays open each time, so the steps below can fill them in
        // that order.
        Press(dialog, wxID_OK);
        EXPECT_EQ(Message(), "Error. No source LCP file selected. Select an LCP file.");

        ui.paths.push_back(bare);
        Press(dialog, 1353);
        EXPECT_EQ(EditText(dialog, 1352), bare);
        // The bare copy has no projection of its own, so the button for choosing one becomes
        // available.
        EXPECT_TRUE(dialog->FindWindow(1355)->IsEnabled());
        EXPECT_EQ(
            Message(),
            "No projection information found.\nPlease select the appropriate ESRI projection file (*.prj)");
        Press(dialog, wxID_OK);
        EXPECT_EQ(Message(),
                  "Error. No projection information. Please select an appropriate source projection file.");
        ui.paths.push_back(prj);
        Press(dialog, 1355);
        EXPECT_EQ(EditText(dialog, 1354), prj);
        Press(dialog, wxID_OK);
        EXPECT_EQ(Message(), "Error. No destination GeoTIFF file selected. Select a destination file.");

        // Cancelling each file dialog changes nothing.
        const size_t messages = ui.Messages().size();
        // With no path queued, each of the three buttons meets a cancelled file dialog.
        for (int button : {1353, 1355, 1357})
            Press(dialog, button);
        EXPECT_EQ(EditText(dialog, 1352), bare);
        EXPECT_EQ(EditText(dialog, 1354), prj);
        EXPECT_EQ(EditText(dialog, 1356), "");
        EXPECT_TRUE(dialog->FindWindow(1355)->IsEnabled());
        EXPECT_EQ(ui.Messages().size(), messages);

        // A source with its own projection greys the projection button.
        ui.paths.push_back(landscape);
        Press(dialog, 1353);
        EXPECT_FALSE(dialog->FindWindow(1355)->IsEnabled());
        // The path is given without an extension, and the field must show it with .tif added.
        ui.paths.push_back(root + "/converted");
        Press(dialog, 1357);
        EXPECT_EQ(EditText(dialog, 1356), out);
        Press(dialog, wxID_OK); // closes the dialog
        EXPECT_EQ(Message(), "Successfully created GeoTIFF landscape:\n" + out);
    });
    Command(cmd::ConvertLcpToGeoTiff);
    // If the dialog never opened, the checks in the script would not have run.
    EXPECT_TRUE(ran);
    Dataset d = Open(out);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetRasterCount(), 10);
    Dataset source = Open(landscape);
    ASSERT_TRUE(source);
    // The converted band is compared with the source file's own description, so the test holds no
    // copy of the text.
    EXPECT_STREQ(d->GetRasterBand(9)->GetDescription(), source->GetRasterBand(9)->GetDescription());
    ExpectLandscapeBandsNamed(out);
}
