/*
 * Checks the rules behind several dialogs without opening a window. Answers for choosers and
 * messages are queued in a ScopedRecordingUi, which also records what was asked, and the picture
 * functions are hooks that write to a PictureLog. The preferences page keeps most edits to itself
 * until Apply copies them to AppSettings, so the tests compare the two before and after. The
 * remaining tests cover the picture filter, the grid file list, the project property texts and the
 * table of preferences pages, using scratch folders and a fake document host where needed.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/preferences/PreferencesAppPage.h"
#include "Quenlor6/preferences/PreferencesSheetPages.h"
#include "Quenlor6/settings/AppServices.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/settings/FileSelectRules.h"
#include "Quenlor6/settings/ProjectPropertyRules.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using platform::MsgResult;

// Plays the part of the application's background picture and counts what is done to it. A test
// sets loadResult to false to make the following loads fail.
struct PictureLog {
    bool loaded = false;
    std::vector<std::string> loads;
    int destroys = 0;
    int invalidates = 0;
    bool loadResult = true;
};

// The hooks refer to log instead of copying it, so it has to outlive the page they are given to.
CApplicationPreferencesRules::PictureHooks MakeHooks(PictureLog& log) {
    CApplicationPreferencesRules::PictureHooks hooks;
    hooks.IsLoaded = [&log] { return log.loaded; };
    hooks.Load = [&log](const std::string& path) {
        log.loads.push_back(path);
        // A failed load leaves no picture loaded, even if there was one before; the path is
        // recorded in either case.
        log.loaded = log.loadResult;
        return log.loadResult;
    };
    hooks.Destroy = [&log] {
        ++log.destroys;
        log.loaded = false;
    };
    hooks.InvalidateMainWindow = [&log] { ++log.invalidates; };
    hooks.Formats = [] {
        return std::vector<PictureFormatInfo>{{"PNG", {"png"}}, {"JPEG", {"jpg", "jpeg"}}};
    };
    return hooks;
}

class AppPage : public ::testing::Test {
protected:
    void SetUp() override {
        // A storage folder that exists, so that a refused choice has something valid to fall back
        // on.
        settings.TempFolder = folder.File("old");
        platform::CreateFolders(settings.TempFolder);
        settings.BackgroundColor = 0x123456;
    }
    // Apply changes the theme folder for the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { SetThemeTempFolder(themeFolder); }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    AppSettings settings;
    PictureLog pictures;
    // Read while the fixture is being built, before a test can change the folder.
    std::string themeFolder = GetThemeTempFolder();
};

} // namespace

TEST_F(AppPage, StorageFolderIsTakenOnlyAfterYesAndASuccessfulWriteTest) {
    CApplicationPreferencesRules page(settings, MakeHooks(pictures));
    const std::string fresh = folder.File("fresh");
    platform::CreateFolders(fresh);

    // No to the free-space question keeps the old folder.
    ui->paths = {fresh};
    // Each choice takes a path from the chooser and then an answer to the free-space question.
    ui->messageAnswers = {MsgResult::No};
    EXPECT_FALSE(page.ChooseStorageFolder());
    EXPECT_EQ(page.StorageFolder(), settings.TempFolder);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // Only the beginning and the end of the message are compared, because the free space between
    // them depends on the machine.
    EXPECT_EQ(ui->Messages()[0].rfind("The selected folder reports ", 0), 0u);
    EXPECT_NE(ui->Messages()[0].find(" MB available. Set as storage directory?"), std::string::npos);
    EXPECT_EQ(ui->Calls()[0].text, "Select a Directory to Save Outputs");

    // A folder where nothing can be created (a file stands there) is refused.
    const std::string notFolder = folder.File("plain-file");
    // The temporary stream closes at the end of the statement, leaving a plain file where a folder
    // is expected.
    std::ofstream(notFolder) << "x";
    ui->Clear();
    ui->paths = {notFolder};
    ui->messageAnswers = {MsgResult::Yes};
    // The answer is Yes this time, so the refusal comes from the write test and not from the user.
    EXPECT_FALSE(page.ChooseStorageFolder());
    EXPECT_EQ(ui->Messages().back(), "Error: Could not create a file for writing on the selected location.");
    EXPECT_FALSE(page.IsModified());

    // Yes and a writable folder: taken, no test file left (the user's own file untouched),
    // applied only on OK.
    std::ofstream(platform::JoinPath(fresh, "QuenlorWriteTest.txt.keep")) << "users";
    ui->paths = {fresh};
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(page.ChooseStorageFolder());
    EXPECT_EQ(page.StorageFolder(), fresh);
    EXPECT_TRUE(page.IsModified());
    // The one entry left is the .keep file. Its name starts with that of the test file, so a
    // clean-up by prefix would delete it and fail here.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(fresh), std::filesystem::directory_iterator()), 1);
    EXPECT_NE(settings.TempFolder, fresh);
    page.Apply();
    EXPECT_EQ(settings.TempFolder, fresh);
    EXPECT_EQ(GetThemeTempFolder(), fresh);

    // Cancel in the chooser asks nothing.
    ui->Clear();
    // Nothing is queued after Clear, so the chooser returns no path and the question must not
    // follow.
    EXPECT_FALSE(page.ChooseStorageFolder());
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(AppPage, BackgroundColourAndPicture) {
    settings.UseBackgroundImage = 1;
    settings.BackgroundImagePath = "/pics/Forest.png";
    pictures.loaded = true;
    CApplicationPreferencesRules page(settings, MakeHooks(pictures));
    EXPECT_TRUE(page.IsPictureButtonEnabled());

    ui->colours = {0x00FF00};
    EXPECT_TRUE(page.ChooseBackgroundColor());
    EXPECT_EQ(page.BackgroundColor(), 0x00FF00u);
    // Still the value from SetUp: the colour waits on the page until Apply.
    EXPECT_EQ(settings.BackgroundColor, 0x123456u);

    // The same picture in other case loads nothing; another one that fails to load empties the
    // application's path and keeps the page's.
    ui->paths = {"/PICS/forest.PNG"};
    // The paths differ only in case, so this counts as no change, and the empty list of loads
    // shows the picture was not read again.
    EXPECT_FALSE(page.ChooseBackgroundImage());
    EXPECT_TRUE(pictures.loads.empty());
    pictures.loadResult = false;
    ui->paths = {"/pics/broken.png"};
    EXPECT_FALSE(page.ChooseBackgroundImage());
    // Unlike the colour, a failed load reaches the settings at once, without Apply, while the page
    // goes on showing its earlier path.
    EXPECT_EQ(settings.BackgroundImagePath, "");
    EXPECT_EQ(page.BackgroundImagePath(), "/pics/Forest.png");
    pictures.loadResult = true;
    ui->paths = {"/pics/lake.png"};
    EXPECT_TRUE(page.ChooseBackgroundImage());
    EXPECT_EQ(page.BackgroundImagePath(), "/pics/lake.png");

    // Clearing the box empties the path; OK removes the picture and stores the empty path.
    page.SetUseBackgroundImage(false);
    EXPECT_FALSE(page.IsPictureButtonEnabled());
    EXPECT_EQ(page.BackgroundImagePath(), "");
    // Choosing pictures may already have removed one, so only the difference made by Apply is
    // checked.
    const int destroysBefore = pictures.destroys;
    page.Apply();
    EXPECT_EQ(settings.UseBackgroundImage, 0);
    EXPECT_EQ(settings.BackgroundImagePath, "");
    EXPECT_EQ(settings.BackgroundColor, 0x00FF00u);
    EXPECT_EQ(pictures.destroys, destroysBefore + 1);
    EXPECT_FALSE(pictures.loaded);
    // This is the total for the whole test: the choices above did not add redraws of their own.
    EXPECT_EQ(pictures.invalidates, 1);
}

TEST_F(AppPage, ApplyLoadsAPictureOnlyWhenNoneIsLoaded) {
    settings.UseBackgroundImage = 1;
    settings.BackgroundImagePath = "/pics/a.png";
    CApplicationPreferencesRules page(settings, MakeHooks(pictures));
    page.Apply();
    EXPECT_EQ(pictures.loads, std::vector<std::string>{"/pics/a.png"});
    // The first Apply loaded the picture, so IsLoaded now returns true and the second one must not
    // read the file again.
    page.Apply();
    EXPECT_EQ(pictures.loads.size(), 1u);
}

TEST(PictureFilter, AllImagesFirstAndNothingWithoutFormats) {
    // The first entry joins the patterns of all formats; each format then gets its own. The text
    // ends with a single bar.
    EXPECT_EQ(BuildPictureOpenFilter({{"PNG", {"png"}}, {"JPEG", {"jpg", "jpeg"}}}),
              "All Image Files (*.png;*.jpg;*.jpeg)|*.png;*.jpg;*.jpeg|PNG (*.png)|*.png|JPEG (*.jpg;*.jpeg)|"
              "*.jpg;*.jpeg|");
    EXPECT_EQ(BuildPictureOpenFilter({}), "");
    platform::ScopedRecordingUi ui;
    AppSettings settings;
    // With empty hooks there is no list of formats to build a filter from, so the choice must end
    // in a message and not in a call to an empty function.
    CApplicationPreferencesRules page(settings, {});
    EXPECT_FALSE(page.ChooseBackgroundImage());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"GetExporterFilter failed"});
}

TEST(FileSelect, ListsGridFilesSortedAndSelectsByPrefix) {
    ScratchFolder folder;
    // The extension is compared without regard to case, so c_speed.ASC is listed. A .txt file is
    // not, and neither is d.tiff, since .tiff is a different extension from .tif.
    for (const char* name : {"b_speed.asc", "A_dir.tif", "c_speed.ASC", "notes.txt", "d.tiff"})
        std::ofstream(folder.File(name)) << "x";
    // A folder with a fitting name must not be listed as a file.
    std::filesystem::create_directory(folder.File("e.asc"));
    const auto cwd = std::filesystem::current_path();
    const auto names = ListGridFiles(folder.Path());
    EXPECT_EQ(names, (std::vector<std::string>{"A_dir.tif", "b_speed.asc", "c_speed.ASC"}));
    // Listing must leave the current folder alone, since relative paths elsewhere in the process
    // depend on it.
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    // The result is an index into the sorted list, and case is ignored: "B_SP" finds b_speed.asc
    // at 1.
    EXPECT_EQ(FindEntryByPrefix(names, "B_SP"), 1);
    EXPECT_EQ(FindEntryByPrefix(names, "c_speed.asc"), 2);
    EXPECT_EQ(FindEntryByPrefix(names, "zz"), -1);
    // An empty text is a prefix of every name, so it is treated as no match instead of selecting
    // the first entry.
    EXPECT_EQ(FindEntryByPrefix(names, ""), -1);
    EXPECT_TRUE(ListGridFiles("").empty());
    EXPECT_TRUE(ListGridFiles(folder.File("missing")).empty());
}

TEST(ProjectProperties, LandscapeAndAreaValues) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    host.title = "Ridge";
    CQNL4Doc doc(&host);
    // Before a landscape is loaded the number fields are empty text, not zeros.
    ProjectPropertyTexts empty = MakeProjectPropertyTexts(doc, nullptr);
    EXPECT_EQ(empty.Caption, "Project Properties");
    EXPECT_EQ(empty.LandscapeFile, "No Landscape File");
    EXPECT_EQ(empty.CellResX, "");
    EXPECT_EQ(empty.UtmWest, "");

    // Band 3 is filled with 101 and the others with 5. The grid has 8 rows and 10 columns, which
    // return below as cells north and cells east.
    const std::string path = WriteLcpIn(folder, {.rows = 8, .columns = 10},
                                        [](int band, int, int) { return band == 3 ? 101 : 5; });
    ASSERT_EQ(doc.LoadLandscape(path), 0);
    const ProjectPropertyTexts whole = MakeProjectPropertyTexts(doc, nullptr);
    EXPECT_EQ(whole.Caption, host.title);
    EXPECT_EQ(whole.LandscapeFile, path);
    EXPECT_EQ(whole.CellResX, "30");
    EXPECT_EQ(whole.Latitude, "40");
    EXPECT_EQ(whole.NumCellsEast, "10");
    EXPECT_EQ(whole.NumCellsNorth, "8");
    EXPECT_EQ(whole.UtmWest, "1000.000000");
    EXPECT_EQ(whole.UtmNorth, "9000.000000");

    // The edges are passed as north, east, south, west: 8940, 1240, 8820 and 1060. With cells of
    // 30 that makes (1240 - 1060) / 30 = 6 cells east and (8940 - 8820) / 30 = 4 north.
    doc.CreateAnalysisArea(9000 - 60, 1000 + 240, 9000 - 180, 1000 + 60, "East");
    const ProjectPropertyTexts area = MakeProjectPropertyTexts(doc, doc.ActiveArea);
    EXPECT_EQ(area.Caption, "East");
    EXPECT_EQ(area.UtmWest, "1060.000000");
    EXPECT_EQ(area.UtmEast, "1240.000000");
    EXPECT_EQ(area.UtmSouth, "8820.000000");
    EXPECT_EQ(area.NumCellsEast, "6");
    EXPECT_EQ(area.NumCellsNorth, "4");
}

TEST(PreferencesSheet, FiftyFourPagesWithoutLayerTypes29And30) {
    const auto& pages = PreferencesSheetPages();
    // Six fixed pages come first. Types 0 to 50 make 51, less 10, 29 and 30 leaves 48, and 6 + 48
    // = 54. The assertion also guards the indexing below.
    ASSERT_EQ(pages.size(), 54u);
    EXPECT_EQ(pages[0].Title, "Application");
    EXPECT_EQ(pages[1].Title, "Generic Grid");
    EXPECT_EQ(pages[1].Record, 10);
    EXPECT_EQ(pages[2].Title, "Vector Themes");
    EXPECT_EQ(pages[3].Title, "Wind Vectors");
    EXPECT_EQ(pages[4].Title, "Spread Vectors");
    EXPECT_EQ(pages[5].Title, "Max Spot Vectors");
    EXPECT_EQ(pages[5].Record, 2);
    std::vector<int> types;
    for (size_t i = 6; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Kind, PreferencesPageKind::Theme);
        // Titles must come from the same table as the type names, so a renamed type cannot differ
        // between the two.
        EXPECT_EQ(pages[i].Title, AppServices::GetThemeTypeName(pages[i].Record));
        types.push_back(pages[i].Record);
    }
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    // Type 10 is absent because Generic Grid already has its own page at index 1.
    for (int missing : {10, 29, 30})
        EXPECT_EQ(std::count(types.begin(), types.end(), missing), 0);
}
