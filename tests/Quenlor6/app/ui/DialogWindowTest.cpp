// The about box, the grid-file picker, the project properties and the preferences sheet on a
// real (virtual) display; none is shown modally, the tests call what OK and opening call.

#include "DocFixtures.h"

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/preferences/ui/PreferencesSheet.h"
#include "Quenlor6/settings/AppSettings.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace {

// Replaces the wx assertion handler, so that a failed assertion inside wx counts as a failure of
// the test that is running, which then goes on to its end.
void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

// Starts wx once for the whole test program, since gtest sets up a global environment before the
// first test and tears it down after the last. Every dialog below needs this to have run.
struct WxEnvironment : ::testing::Environment {
    void SetUp() override {
        // The arguments are static because wx may go on using the array after SetUp has returned.
        static int argc = 1;
        static char name[] = "dialogs";
        static char* argv[] = {name, nullptr};
        // The application object must exist before wxEntryStart, which then takes it instead of
        // creating one; wxEntryCleanup deletes it.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        // No main loop is ever run here, so the initialisation that wxEntry would do is called by
        // hand.
        wxTheApp->CallOnInit();
        wxSetAssertHandler(FailOnAssert);
        // SetActiveTarget hands back the previous log target, which the caller then owns, hence
        // the delete. Logging to stderr keeps wx from showing log messages in a window.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};
// The initialiser runs before main, so the environment is registered before gtest starts the
// tests. gtest owns and deletes the object; the pointer is never read.
[[maybe_unused]] ::testing::Environment* const wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

std::string Text(wxTextCtrl* edit) {
    return edit->GetValue().utf8_string();
}

} // namespace

TEST(DialogWindows, AboutBoxShowsVersionAndDate) {
    CAboutDlg dialog(nullptr);
    dialog.TransferDataToWindow();
    EXPECT_EQ(dialog.GetTitle(), "About Quenlor");
    EXPECT_EQ(Text(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1357))), "Quenlor 6 Version 6.2");
    EXPECT_EQ(Text(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1358))), "Aug 30 2024");
}

TEST(DialogWindows, FilePickerListsSortedAndKeepsTheNameWithoutSelection) {
    ScratchFolder folder;
    // Written out of order and with one file of another kind: the list must come out as
    // aspect.tif, wind_dir.asc, wind_spd.asc, without readme.txt.
    for (const char* name : {"wind_spd.asc", "aspect.tif", "wind_dir.asc", "readme.txt"})
        std::ofstream(folder.File(name)) << "x";
    CFileSelectDialog dialog(nullptr);
    dialog.Folder = folder.Path();
    // Only the beginning of a name, and in capitals: it still selects wind_dir.asc, at index 1 of
    // the sorted list, and the transfer back replaces it with the full name as listed.
    dialog.FileName = "WIND_D";
    dialog.Title = "Select a Wind Direction File";
    dialog.TransferDataToWindow();
    EXPECT_EQ(dialog.GetTitle(), "Select a Wind Direction File");
    wxListBox* list = dialog.GetList();
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetString(0), "aspect.tif");
    EXPECT_EQ(list->GetSelection(), 1);
    dialog.TransferDataFromWindow();
    EXPECT_EQ(dialog.FileName, "wind_dir.asc");

    // A name that matches no file selects nothing, and the transfer back must then leave FileName
    // alone. With no Title set, the dialog falls back to its default one.
    CFileSelectDialog none(nullptr);
    none.Folder = folder.Path();
    none.FileName = "zzz";
    none.TransferDataToWindow();
    EXPECT_EQ(none.GetList()->GetSelection(), wxNOT_FOUND);
    none.TransferDataFromWindow();
    EXPECT_EQ(none.FileName, "zzz");
    EXPECT_EQ(none.GetTitle(), "Select a File");
}

TEST(DialogWindows, ProjectPropertiesOfAnArea) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Declared before the document that is given its address, so it is destroyed after it.
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    LcpSpec spec;
    spec.rows = 8;
    spec.columns = 10;
    WriteLcp(folder.File("land.lcp"), spec, [](int band, int, int) { return band == 3 ? 101 : 5; });
    ASSERT_EQ(doc.LoadLandscape(folder.File("land.lcp")), 0);
    // The arguments are the north, east, south and west edges: 8940, 1240, 8820 and 1060. With
    // cells of 30 that is 180 / 30 = 6 columns, the "6" expected below, and the west edge is the
    // expected 1060.
    doc.CreateAnalysisArea(9000 - 60, 1000 + 240, 9000 - 180, 1000 + 60, "East");

    CProjectPropertyDialog dialog(nullptr);
    dialog.Document = &doc;
    dialog.Area = doc.ActiveArea;
    dialog.TransferDataToWindow();
    EXPECT_EQ(dialog.GetTitle(), "East");
    EXPECT_EQ(Text(dialog.GetEdit(1085)), "1060.000000");
    EXPECT_EQ(Text(dialog.GetEdit(1088)), "6");
    EXPECT_EQ(Text(dialog.GetEdit(1086)), "30");
    EXPECT_FALSE(Text(dialog.GetEdit(1025)).empty());
}

TEST(DialogWindows, PreferencesSheetAppliesTheApplicationPageOnOk) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    AppSettings settings;
    settings.TempFolder = folder.Path();
    settings.UseBackgroundImage = 1;
    settings.BackgroundImagePath = "/pics/a.png";
    // A valid image plays the picture already loaded. The hooks work on this very object, so the
    // test can see through IsOk whether the sheet dropped it.
    wxImage picture(4, 4);
    int invalidates = 0;
    CPreferencesSheet sheet(nullptr, "Preferences", settings,
                            MakeBackgroundPictureHooks(picture, [&] { ++invalidates; }), 0, nullptr, 3, 3);
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    ASSERT_GE(book->GetPageCount(), 1u);
    EXPECT_EQ(book->GetPageText(0), "Application");
    sheet.TransferDataToWindow();
    auto* check = dynamic_cast<wxCheckBox*>(sheet.FindWindow(1271));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetValue());
    EXPECT_TRUE(sheet.FindWindow(1270)->IsEnabled());
    // The version shown comes from the last two arguments of the constructor, 3 and 3.
    EXPECT_EQ(dynamic_cast<wxStaticText*>(sheet.FindWindow(1215))->GetLabel(), "OpenGL 3.3 available");

    // Clearing the box and OK: the picture leaves and the path is stored empty.
    sheet.GetApplicationPage()->OnUseImage(false);
    EXPECT_FALSE(sheet.FindWindow(1270)->IsEnabled());
    // Does what OK does. The settings, the picture and the redraw callback are checked after it,
    // and the callback must have run exactly once.
    EXPECT_TRUE(sheet.TransferDataFromWindow());
    EXPECT_EQ(settings.UseBackgroundImage, 0);
    EXPECT_EQ(settings.BackgroundImagePath, "");
    EXPECT_FALSE(picture.IsOk());
    EXPECT_EQ(invalidates, 1);
}

TEST(DialogWindows, PictureHooksListTheToolkitFormats) {
    wxImage picture;
    const auto hooks = MakeBackgroundPictureHooks(picture, [] {});
    const std::string filter = BuildPictureOpenFilter(hooks.Formats());
    // rfind with start position 0 can match only at the beginning, so this tests that the filter
    // starts with the text.
    EXPECT_EQ(filter.rfind("All Image Files (", 0), 0u);
    EXPECT_NE(filter.find("*.png"), std::string::npos);
    EXPECT_FALSE(hooks.Load("/no/such/picture.png"));
    EXPECT_FALSE(hooks.IsLoaded());
}

// A "..." button narrower than GTK wants shows no label at all.
TEST(DialogWindows, BrowseButtonsAreWideEnoughForTheirLabel) {
    ScratchFolder folder;
    AppSettings settings;
    settings.TempFolder = folder.Path();
    wxImage picture;
    CPreferencesSheet sheet(nullptr, "Preferences", settings, MakeBackgroundPictureHooks(picture, [] {}), 0,
                            nullptr, 3, 3);
    CConvertLCPtoGeoTiffDlg convert(nullptr);
    // Control numbers are unique only within a dialog: 1357 is a button here and a text field in
    // the about box.
    for (wxWindow* button : {sheet.FindWindow(1210), sheet.FindWindow(1270), convert.FindWindow(1353),
                             convert.FindWindow(1355), convert.FindWindow(1357)}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), "...");
        // The best size is what the toolkit asks for label and border together; the next check
        // compares with the bare text, so that the button must be wider than its dots.
        EXPECT_GE(button->GetSize().GetWidth(), button->GetBestSize().GetWidth()) << button->GetId();
        EXPECT_GT(button->GetSize().GetWidth(), button->GetTextExtent("...").GetWidth()) << button->GetId();
    }
}
