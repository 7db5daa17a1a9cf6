// Every save dialog of the program, reached through its own commands and windows: the user types
// the name of a file that exists without its extension, is asked before it is replaced, answers
// No, is shown the dialog again and cancels it. The file is unchanged and nothing is written
// beside it.

#include "PolygonTheme.h"

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/CreateRasterThemeDialog.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/themes/ui/ContourDialogs.h"
#include "Quenlor6/themes/ui/ThemeStatsSheet.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/DialogWtrWndToWxs.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/Ui.h"
#include "platform/wx/MenuButton.h"
#include "tests/Quenlor6/runsetup/PointShapefile.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/SampleRuns.h"
#include "tests/support/TreePopup.h"

#include "FlameLengthRun.h"
#include "tests/support/TestFiles.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;

using wxtest::FindShown;
using wxtest::Pump;
using wxtest::Send;
using wxtest::WhenShown;

// One save dialog: how the user reaches it and which existing file the typed name replaces.
struct SaveDialog {
    // Labels the case in failure messages and is also written into its existing file, so a changed
    // file can be told from an untouched one.
    const char* name;
    const char* existing; // extension of the file already there, which the question must name
    // Reaches the dialog through the program; `type` puts the typed name in the dialog's way and
    // must be called just before the window or command that shows the dialog.
    std::function<void(const std::function<void()>& type)> reach;
};

// Helpers that bring the program to the point where a save dialog can open. Those for sheets and
// modal windows take the work to do inside the window as a function, because the command that
// opens the window may not return before the window closes.
class SaveDialogsWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-save-dialogs"));
        SizeMainWindow();
    }

    // The chooser and the two sheet handlers are globals that can hold references to a test's
    // locals. They are emptied before the program stops, in case a failed assertion left one of
    // them set.
    static void TearDownTestSuite() {
        PopupMenuChooser = nullptr;
        SetRunSheetShownHandler(nullptr);
        SetVantrelRunSheetShownHandler(nullptr);
        Stop();
    }

    // A command as the menus send it to the project's window.
    void DocCommand(int id) {
        Send(child, wxEVT_MENU, WxId(id));
        Pump(5);
    }

    // The first tree item of the kind (and passing `also`), focused as a click would.
    void Focus(int kind, const std::function<bool(const CTreeItem&)>& also = nullptr) {
        // Without `also` the kind alone decides, so the first match in the tree is taken even when
        // several items share that kind.
        void* item =
            tree->Tree().FindItem([&](const CTreeItem& d) { return d.Kind == kind && (!also || also(d)); });
        ASSERT_NE(item, nullptr) << "no tree item of kind " << kind;
        tree->SetFocusedItem(wxTreeItemId(item));
        Pump(2);
    }

    // A basic run with a flame length, made and launched through its sheet.
    void LaunchBasicRun() {
        // The lambda is how the launcher opens the sheet. A fatal failure here returns from this
        // helper alone, so the test has to call it within ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(flamerun::LaunchFlameLengthRun(ui, root, [&] { DocCommand(doccmd::NewQuenlorRun); }))
            << "the run sheet did not open";
        ASSERT_FALSE(doc->ActiveArea->Runs.empty());
        // The newest run is the last in the area's list. Its flame length theme is checked here
        // because the run output cases further on need a grid theme in the tree.
        ASSERT_NE(doc->ActiveArea->Runs.back()->FindTheme(11), nullptr) << "the run made no flame length";
    }

    // Runs `act` in the new run's sheet, then cancels the sheet.
    void InNewRunSheet(const std::function<void(CRunSheet&)>& act) {
        bool shown = false;
        SetRunSheetShownHandler([&](CRunSheet& sheet) {
            // Queued instead of called directly, so that the handler returns first and `act` works
            // on a sheet that is already up and taking events.
            sheet.CallAfter([&] {
                shown = true;
                act(sheet);
                Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
            });
        });
        DocCommand(doccmd::NewQuenlorRun);
        Pump();
        // The handler refers to `shown` and `act`, which end with this function, so it must not
        // stay installed.
        SetRunSheetShownHandler(nullptr);
        EXPECT_TRUE(shown) << "the run sheet did not open";
    }

    // A modal window of type T: `act` runs in it once shown, then it is cancelled.
    template <typename T> void InModal(int command, const std::function<void(T*)>& act) {
        bool shown = false;
        // The watcher has to exist before the command is sent and live until the window has been
        // handled, hence a local declared ahead of DocCommand.
        WhenShown<T> watcher([&](T* window) {
            shown = true;
            act(window);
            // `act` may have ended the modal loop itself, as the contour case does by sending OK,
            // and EndModal is valid only while the window is modal.
            if (window->IsModal())
                window->EndModal(wxID_CANCEL);
        });
        DocCommand(command);
        Pump();
        // Without this check a command that opens nothing would skip `act` unnoticed, and the
        // assertions inside it with it.
        EXPECT_TRUE(shown) << "command " << command << " opened no window";
    }
};

} // namespace

// One test walks through all the cases because they share a project and build on each other: a
// basic run and a polygon theme are made first, then the table is worked through in order. For a
// case, a file is put in place, its dialog is reached with the bare name queued, and the recorded
// calls and the folder are examined. The project stays unsaved through the loop, which the Save
// and Archive case relies on.
TEST_F(SaveDialogsWindowTest, EachSaveDialogAsksBeforeReplacingAFileTypedWithoutItsExtension) {
    ASSERT_NO_FATAL_FAILURE(LaunchBasicRun());
    const std::string stands = root + "/stands.shp";
    WritePolygonTheme(stands, doc->Header);
    // Answers the file dialog of New Vector Theme, which takes a list of paths. The theme stays in
    // the tree for the vector and raster cases.
    ui.pathLists.push_back({stands});
    DocCommand(doccmd::NewVectorTheme);
    ASSERT_EQ(doc->VectorThemes.size(), 1u);
    ui.Clear();

    using Type = std::function<void()>;
    // Makes the `reach` of a dialog that a plain command opens: the name is queued, then the
    // command sent. The id is captured by value because the returned function outlives this call.
    auto command = [this](int id) { return [this, id](const Type& type) { type(), DocCommand(id); }; };
    // As `command`, for commands that act on the focused tree item. The focus is set before the
    // name is queued, so nothing it does is counted as coming after the typing.
    auto focused = [this](int kind, int id) {
        return [this, kind, id](const Type& type) {
            Focus(kind);
            type();
            DocCommand(id);
        };
    };
    // The window's button clicked after the name is typed.
    auto pressIn = [](int button) {
        // If the button is missing, the assertion returns before the name is queued, so the case
        // also fails later for want of a question.
        return [button](wxWindow* window, const Type& type) {
            wxWindow* control = window->FindWindow(button);
            ASSERT_NE(control, nullptr) << "no button " << button;
            type();
            Send(control, wxEVT_BUTTON, button);
        };
    };

    // The pop-up of the wind vectors of a fire-growth run whose winds the wind model generated.
    CRun* growth = nullptr;
    // Serves two cases, one with a .tif in the way and one with an .xml. The run is launched on
    // the first call and kept in `growth`, so the second call finds it ready.
    auto sourceGrids = [&](const Type& type) {
        if (!growth) {
            const sample::Landscape land = sample::BuildLandscape(3);
            // The ignition lies 15 units per column east of the west edge and 15 per row south of
            // the north edge. For 100 columns that is 1500 units, the middle of the width when
            // cells are 30 units wide.
            const std::string ignition = WritePointShapefile(
                root + "/ignition.shp", land.west + land.columns * 15.0, land.north - land.rows * 15.0);
            growth = wxtest::LaunchGrowthWithGeneratedWinds(*doc, "Growth", root + "/samples", ignition);
            ASSERT_NE(growth, nullptr) << (ui.Messages().empty() ? "" : ui.Messages().back());
            // A run without generated grids would have nothing to save, so the menu entry could
            // not be tested.
            ASSERT_GT(growth->vantrelWindGrids.gridCount, 0);
            Pump(5);
        }
        // The kind alone could match wind vectors belonging to something else, so the item must
        // carry both this run and the run's own theme.
        void* item = tree->Tree().FindItem([&](const CTreeItem& d) {
            return d.Kind == treekind::WindVectorTheme && d.Run == growth &&
                   d.WindVectorTheme == growth->vantrelWindVectorTheme.get();
        });
        ASSERT_NE(item, nullptr) << "the run's wind vectors are not in the tree";
        // The menu is collected before the name is queued and its entry is then chosen by label,
        // so a missing or greyed entry fails here and not as a silent lack of a dialog.
        const std::vector<wxtest::PopupEntry> popup = wxtest::TreePopupOf(*tree, item);
        type();
        EXPECT_TRUE(wxtest::ChoosePopupEntry(*tree, popup, "Save Source Grids As")) << "missing or greyed";
        Pump(5);
    };

    // The order matters: the shape drawn for "user shapes Save" is what "Load Current Shape" uses
    // next. Rows that reach the same dialog with another extension (qzp, dbf, xml) check that a
    // companion file standing alone is asked about too, under its own name.
    const SaveDialog dialogs[] = {
        {"project Save As", "qnl",
         [&](const Type& type) {
             type();
             Send(app->GetMainFrame(), wxEVT_MENU, WxId(cmd::FileSaveAs));
             Pump(5);
         }},
        {"project Save As over a data zip alone", "qzp",
         [&](const Type& type) {
             // Only the .qzp exists under the typed name here, so the question must name it even
             // though the project itself would go to a .qnl.
             type();
             Send(app->GetMainFrame(), wxEVT_MENU, WxId(cmd::FileSaveAs));
             Pump(5);
         }},
        {"Save and Archive, the project saved first", "qnl", command(doccmd::SaveAndArchive)},
        {"Save Preferences As", "cfg",
         [&](const Type& type) {
             type();
             Send(app->GetMainFrame(), wxEVT_MENU, WxId(cmd::SavePreferencesAs));
             Pump(5);
         }},
        {"Create Landscape", "lcp", focused(treekind::Area, doccmd::CreateLandscape)},
        {"Save Landscape", "lcp", focused(treekind::Area, doccmd::SaveLandscape)},
        {"Create Landscape KMZ", "kmz", focused(treekind::Area, doccmd::CreateLandscapeKmz)},
        {"landscape theme Save As", "tif", focused(treekind::AreaTheme, doccmd::SaveThemeAs)},
        {"run output Save As", "tif", focused(treekind::RunGridTheme, doccmd::SaveOutputAs)},
        {"run rasters to GeoTIFF", "tif", focused(treekind::Run, doccmd::RunRastersToGeoTiff)},
        {"run KMZ", "kmz", focused(treekind::Run, doccmd::RunKmz)},
        {"run text Save As", "txt", focused(treekind::TextOutput, doccmd::SaveTextAs)},
        {"critique PDF", "pdf", command(doccmd::CritiquePdf)},
        {"critique HTML", "html", command(doccmd::CritiqueHtml)},
        {"vector theme Save As", "shp", focused(treekind::VectorTheme, doccmd::SaveVectorThemeAs)},
        {"vector theme Save As over its table alone", "dbf",
         focused(treekind::VectorTheme, doccmd::SaveVectorThemeAs)},
        {"Create Raster Theme", "asc",
         [&](const Type& type) {
             Focus(treekind::VectorTheme);
             // The name is queued inside the dialog, after a field is selected and just before OK,
             // since it is OK that leads to the save dialog.
             WhenShown<CCreateRasterThemeDlg> watcher([&](CCreateRasterThemeDlg* dialog) {
                 dialog->SelectField(0);
                 type();
                 Send(dialog, wxEVT_BUTTON, wxID_OK);
             });
             DocCommand(doccmd::CreateRasterTheme);
             Pump();
         }},
        {"contour Save As", "shp",
         [&](const Type& type) {
             // A contour must exist before it can be saved. If there is none, OK in the contour
             // dialog makes one from the focused landscape theme.
             if (doc->ContourThemes.empty()) {
                 Focus(treekind::AreaTheme);
                 InModal<CContourDialog>(doccmd::Contour,
                                         [](CContourDialog* dialog) { Send(dialog, wxEVT_BUTTON, wxID_OK); });
                 ASSERT_FALSE(doc->ContourThemes.empty());
             }
             Focus(treekind::ContourTheme);
             type();
             DocCommand(doccmd::SaveContourAs);
         }},
        {"user shapes Save", "shp",
         [&](const Type& type) {
             DocCommand(doccmd::CreatePoints);
             // A left press in the middle of the map draws one point. The save that follows is
             // refused and cancelled, so the point remains unsaved for the next case.
             wxMouseEvent click(wxEVT_LEFT_DOWN);
             click.SetPosition(
                 wxPoint(map->GetClientSize().GetWidth() / 2, map->GetClientSize().GetHeight() / 2));
             click.m_leftDown = true;
             click.SetEventObject(map);
             map->GetEventHandler()->ProcessEvent(click);
             Pump(5);
             ASSERT_GT(doc->ShapeCount, 0);
             type();
             DocCommand(doccmd::SaveShapes);
         }},
        {"run sheet Load Current Shape over a table alone", "dbf",
         [&](const Type& type) {
             ASSERT_GT(doc->ShapeCount, 0); // drawn by the case before, never saved
             InNewRunSheet([&](CRunSheet& sheet) {
                 // The ignition button counts as shown on screen only while its page is the
                 // selected one, so the page is brought forward before the button is looked at.
                 ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
                 Pump(5);
                 MenuButton* ignitions = sheet.mttPage->ignitionButton;
                 ASSERT_TRUE(ignitions->IsShownOnScreen() && ignitions->IsEnabled());
                 // Stands in for the user's pick from the button's menu. A missing or greyed entry
                 // gives wxID_NONE, which chooses nothing.
                 PopupMenuChooser = [](wxWindow&, wxMenu& menu) {
                     const int item = menu.FindItem("Load Current Shape");
                     EXPECT_TRUE(item != wxNOT_FOUND && menu.IsEnabled(item))
                         << "no Load Current Shape to choose";
                     return item != wxNOT_FOUND && menu.IsEnabled(item) ? item : int(wxID_NONE);
                 };
                 type();
                 Send(ignitions, wxEVT_BUTTON, ignitions->GetId());
                 // Cleared at once, so that a menu popped up by a later case is not answered by
                 // this choice.
                 PopupMenuChooser = nullptr;
             });
         }},
        {"statistics sheet Save As, report", "txt",
         [&](const Type& type) {
             Focus(treekind::AreaTheme);
             InModal<CpropSheetThemeStats>(doccmd::ThemeStatistics,
                                           [&](CpropSheetThemeStats* sheet) { pressIn(1066)(sheet, type); });
         }},
        {"statistics sheet Save As, classes", "csv",
         [&](const Type& type) {
             Focus(treekind::AreaTheme);
             InModal<CpropSheetThemeStats>(doccmd::ThemeStatistics, [&](CpropSheetThemeStats* sheet) {
                 // Button 1066 is pressed in both statistics cases, and the page in front decides
                 // what is saved: the report as .txt, the classes as .csv. The classes page is
                 // therefore found by its pointer and selected first.
                 wxBookCtrlBase* book = sheet->GetBookCtrl();
                 for (size_t i = 0; i < book->GetPageCount(); ++i)
                     if (book->GetPage(i) == sheet->ClassesPage())
                         book->SetSelection(i);
                 Pump(5);
                 pressIn(1066)(sheet, type);
             });
         }},
        {"legend window Save as", "bmp",
         [&](const Type& type) {
             // View Legend toggles the window, so sending the command while the legend is already
             // open would hide it.
             if (!FindShown<CLegendDialog>())
                 DocCommand(doccmd::ViewLegend);
             CLegendDialog* legend = FindShown<CLegendDialog>();
             ASSERT_NE(legend, nullptr);
             PopupMenuChooser = [](wxWindow&, wxMenu& menu) {
                 const int item = menu.FindItem("Save as...");
                 EXPECT_NE(item, wxNOT_FOUND);
                 return item;
             };
             type();
             wxMouseEvent click(wxEVT_RIGHT_DOWN);
             click.SetPosition(wxPoint(20, 60));
             click.SetEventObject(legend->Content());
             legend->Content()->GetEventHandler()->ProcessEvent(click);
             PopupMenuChooser = nullptr;
             Pump(5);
         }},
        {"3-D window Save As", "bmp",
         [&](const Type& type) {
             DocCommand(doccmd::View3D);
             // This window is not modal: the command returns with it open and the document holds
             // it. That is why InModal is not used and the case closes the window itself.
             auto* window = dynamic_cast<C3DDialog*>(doc->Dialog3D);
             ASSERT_NE(window, nullptr);
             Pump(10);
             type();
             Send(window, wxEVT_MENU, cmd3d::MenuId(cmd3d::SaveAs));
             Pump(5);
             window->Close();
             Pump(5);
         }},
        {"WTR and WND to WXS", "wxs",
         [&](const Type& type) {
             InModal<CDialogWtrWndToWxs>(cmd::ConvertWtrWnd,
                                         [&](CDialogWtrWndToWxs* dialog) { pressIn(1050)(dialog, type); });
         }},
        {"LCP to GeoTIFF destination", "tif",
         [&](const Type& type) {
             InModal<CConvertLCPtoGeoTiffDlg>(cmd::ConvertLcpToGeoTiff, [&](CConvertLCPtoGeoTiffDlg* dialog) {
                 pressIn(1357)(dialog, type);
             });
         }},
        {"landscape builder Save As", "tif",
         [&](const Type& type) {
             // The builder asks for the file name on OK. After the save dialog is cancelled,
             // InModal closes the builder if it is still up.
             InModal<CGenerateLCPDialog>(cmd::CreateLandscapeFile,
                                         [&](CGenerateLCPDialog* dialog) { pressIn(wxID_OK)(dialog, type); });
         }},
        {"text editor Save As", "fms",
         [&](const Type& type) {
             InNewRunSheet([&](CRunSheet& sheet) {
                 // Three windows are stacked here: the run sheet, the editor over it and the
                 // editor's save dialog. The watcher is set before the sheet is told to open the
                 // file, because the editor appears during that call.
                 WhenShown<CEditorDialog> editor([&](CEditorDialog* window) {
                     pressIn(IDC_EDITOR_SAVEAS)(window, type);
                     Send(window, wxEVT_BUTTON, wxID_CANCEL);
                 });
                 // This path answers the sheet's open dialog. The name to save under is queued
                 // later, once the editor is up, so the two dialogs cannot take each other's
                 // answers.
                 ui.paths.push_back(root + "/samples/sample.fms");
                 Send(sheet.inputsPage, wxEVT_MENU, ID_OPEN_FMS);
             });
         }},
        {"weather stream editor Save As", "wxs",
         [&](const Type& type) {
             InNewRunSheet([&](CRunSheet& sheet) {
                 CRunInputsPage* page = sheet.inputsPage;
                 page->streamRadio->SetValue(true);
                 // SetValue changes the radio button without sending an event, so the event a
                 // click would cause is sent by hand for the page to react to the choice.
                 Send(page->streamRadio, wxEVT_RADIOBUTTON, page->streamRadio->GetId());
                 WhenShown<CWXSEditDialog> editor([&](CWXSEditDialog* window) {
                     pressIn(IDC_WXS_SAVEAS)(window, type);
                     Send(window, wxEVT_BUTTON, wxID_CANCEL);
                 });
                 ui.paths.push_back(root + "/samples/sample.wxs");
                 Send(page, wxEVT_MENU, ID_OPEN_WXS);
             });
         }},
        {"fire-growth sheet New Atmosphere Grid File", "atm",
         [&](const Type& type) {
             bool shown = false;
             // The same pattern as InNewRunSheet, for the other kind of run sheet: the work is
             // queued until the sheet is up, and the handler is removed before `shown` goes out of
             // scope.
             SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
                 sheet.CallAfter([&] {
                     shown = true;
                     CVantrelFbInputsPage* page = sheet.inputsPage;
                     page->atmRadio->SetValue(true);
                     Send(page->atmRadio, wxEVT_RADIOBUTTON, page->atmRadio->GetId());
                     type();
                     Send(page, wxEVT_MENU, ID_NEW_ATM);
                     if (sheet.IsModal())
                         sheet.EndModal(wxID_CANCEL);
                 });
             });
             DocCommand(doccmd::NewVantrelRun);
             Pump();
             SetVantrelRunSheetShownHandler(nullptr);
             EXPECT_TRUE(shown);
         }},
        {"growth run wind vectors Save Source Grids As", "tif", sourceGrids},
        {"Save Source Grids As over their description alone", "xml", sourceGrids},
    };

    // The existing files share one folder that holds nothing else, so anything a dialog wrongly
    // writes can be found by listing it.
    const std::string folder = root + "/over";
    fs::create_directories(folder);
    int n = 0;
    for (const SaveDialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        // A new stem for each case keeps a file from one case out of the way of the next: the
        // first is victim1.qnl, the second victim2.qzp.
        const std::string stem = "victim" + std::to_string(++n);
        const std::string typed = folder + "/" + stem;
        const std::string existing = typed + "." + dialog.existing;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the dialog is reached.
        std::ofstream(existing) << "kept " << dialog.name;
        ui.Clear();
        size_t typedAt = 0;
        // The callback notes how many calls were recorded when the name was queued. Dialogs used
        // on the way, such as opening a sample file for an editor, thus stay out of the search
        // below.
        dialog.reach([&] {
            ui.paths.push_back(typed); // the question's No shows the dialog again, then cancelled
            typedAt = ui.Calls().size();
        });
        Pump(5);

        const std::vector<platform::RecordingUi::Call> calls = ui.Calls();
        const std::string question = existing + " already exists.\nDo you want to replace it?";
        // The number of calls stands for "not found", one past the last valid index.
        size_t asked = calls.size();
        // With `typedAt` 1, the expected record is the save dialog at 1, the question at 2 and the
        // save dialog again at 3, which gives `asked` 2.
        for (size_t i = typedAt; i < calls.size(); ++i)
            if (calls[i].kind == "Message" && calls[i].text == question)
                asked = i;
        EXPECT_LT(asked, calls.size()) << "not asked about " << existing;
        if (asked < calls.size()) {
            EXPECT_EQ(calls[asked].buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(calls[asked - 1].kind, "SaveFile"); // asked after the name was typed
            EXPECT_TRUE(asked + 1 < calls.size() && calls[asked + 1].kind == "SaveFile")
                << "No did not show the dialog again";
        }
        // The exact text is compared, so truncating the file or rewriting it counts as a failure
        // just as deleting it would.
        EXPECT_EQ(ReadFile(existing), std::string("kept ") + dialog.name);
        // The dot is part of the prefix, so that "victim1." does not also match victim10 and the
        // later files.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(stem + ".", 0) == 0) {
                EXPECT_EQ(entry.path().string(), existing) << "written beside it";
            }
    }

    // With the project saved, the archive's own dialog.
    ui.Clear();
    // No file has this name yet, so the project is saved without a question. From here on it has a
    // file of its own, and Save and Archive goes straight to the archive's dialog.
    ui.paths.push_back(root + "/named.qnl");
    Send(app->GetMainFrame(), wxEVT_MENU, WxId(cmd::FileSaveAs));
    Pump(5);
    ASSERT_EQ(project->GetFilename().utf8_string(), root + "/named.qnl");
    const std::string archive = folder + "/archive.qza";
    std::ofstream(archive) << "kept";
    ui.Clear();
    // One name is queued and the question is not answered Yes, so the dialog comes back and is
    // cancelled, as in the loop.
    ui.paths.push_back(folder + "/archive");
    DocCommand(doccmd::SaveAndArchive);
    // The whole message list is compared, so a second question or an error message would fail the
    // test too.
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{archive + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(ReadFile(archive), "kept");
}
