// The weather tools as a user reaches them in the running program: "WTR and WND to WXS" from the
// main menu, and the atmosphere-file editor through the opener the fire-growth weather page uses.

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"
#include "Quenlor6/weather/WxStream.h"
#include "Quenlor6/weather/ui/AtmDialog.h"
#include "Quenlor6/weather/ui/DialogWtrWndToWxs.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "Quenlor6/weather/ui/WxCUG.h"
#include "Quenlor6/weather/ui/WxsBulkEditDlg.h"
#include "Quenlor6/weather/ui/WxsGraphDlg.h"
#include "Quenlor6/weather/ui/WxsGraphPropertiesDlg.h"
#include "platform/core/Ui.h"
#include "platform/wx/ColourButton.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::FindShown;
using wxtest::Pump;
using wxtest::Screenshot;
using wxtest::Send;
using wxtest::WhenShown;

// `from` is an index into the whole call list, not a count of messages: a test takes
// ui.Calls().size() before it acts and passes that here, so messages left by earlier steps are
// skipped. An index at or past the end gives an empty list.
std::vector<std::string> Messages(const platform::RecordingUi& ui, size_t from) {
    std::vector<std::string> texts;
    const auto calls = ui.Calls();
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].kind == "Message")
            texts.push_back(calls[i].text);
    return texts;
}

class WeatherToolsProgramTest : public wxtest::ProgramTest {
protected:
    // Runs once, before the first test of the suite, so the tests share one running program. Its
    // settings, the recorded calls and the files under root carry over from one test to the next,
    // which is why the tests count messages from a starting index.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-weather-tools")); }

    static void TearDownTestSuite() { Stop(); }
};

} // namespace

TEST_F(WeatherToolsProgramTest, WtrAndWndToWxsConvertsThePickedFiles) {
    const std::string wtr = root + "/day.wtr", wnd = root + "/day.wnd", wxs = root + "/day.wxs";
    std::ofstream(wtr) << "ENGLISH\n7 1 0 600 1500 50 90 80 20 1500\n7 2 0 600 1500 50 90 80 20 1500\n";
    std::ofstream(wnd) << "7 1 0 5 270 10\n";

    CMainFrame* frame = app->GetMainFrame();
    wxUpdateUIEvent update(WxId(cmd::ConvertWtrWnd));
    update.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(update);
    // GetSetEnabled is false when no handler called Enable, and the menu item then keeps its
    // state. The check therefore fails only where a handler disabled the command outright.
    EXPECT_TRUE(!update.GetSetEnabled() || update.GetEnabled());

    const size_t before = ui.Calls().size();
    bool seen = false;
    // The watcher has to exist before the menu command is sent, because its callback is what
    // drives the dialog. The callback writes to `seen` by reference, so `seen` is declared first
    // and outlives the watcher.
    WhenShown<CDialogWtrWndToWxs> watcher([&](CDialogWtrWndToWxs* dialog) {
        seen = true;
        EXPECT_EQ(dialog->GetTitle(), "Convert Wtr and Wnd files to Wxs File");
        // Pressed with nothing picked yet, OK must report the three missing files in one go, in
        // this order, and leave the dialog open for the steps that follow.
        Send(dialog, wxEVT_BUTTON, wxID_OK);
        EXPECT_EQ(Messages(ui, before),
                  (std::vector<std::string>{"A WTR file must be selected", "A WND file must be selected",
                                            "A destination WXS file must be selected"}));
        // The paths are queued in the order of the button presses below, so the third press, 1050,
        // is expected to leave wxs in destinationEdit. Changing one order without the other would
        // mix up the files.
        ui.paths = {wtr, wnd, wxs};
        Send(dialog, wxEVT_BUTTON, 1042);
        Send(dialog, wxEVT_BUTTON, 1044);
        Send(dialog, wxEVT_BUTTON, 1050);
        EXPECT_EQ(dialog->destinationEdit->GetValue().utf8_string(), wxs);
        Screenshot("wtr-wnd-to-wxs.png");
        Send(dialog, wxEVT_BUTTON, wxID_OK);
    });
    Send(frame, wxEVT_MENU, WxId(cmd::ConvertWtrWnd));
    Pump();
    EXPECT_TRUE(seen);
    // The last message alone is compared, since the three complaints about missing files were
    // recorded after `before` as well.
    EXPECT_EQ(Messages(ui, before).back(), "Successfully generated " + wxs);
    WxStream stream;
    // Two daily lines in the WTR file must come to 24 here, not to 48.
    EXPECT_EQ(stream.Read(wxs), 24);
}

TEST_F(WeatherToolsProgramTest, AtmosphereEditorChecksAFileThroughItsOpener) {
    // GetDriverByName returns null for a driver that is not registered, so this comes before the
    // MEM and AAIGrid lookups.
    GDALAllRegister();
    const std::string folder = root + "/atm";
    fs::create_directories(folder);
    for (const auto& [name, value] : {std::pair{"s.asc", 10.0f}, std::pair{"d.asc", 90.0f}}) {
        // GDAL's AAIGrid driver can write a file only as a copy of another dataset, so each grid
        // is first filled in memory and then copied out.
        GDALDataset* ds =
            GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 10, 10, 1, GDT_Float32, nullptr);
        // Origin at (0, 300) with cells of 30 and a negative row step, so row 0 is the northern
        // edge and the 10 by 10 grid covers 0 to 300 both ways.
        double transform[6] = {0, 30, 0, 300, 0, -30};
        ds->SetGeoTransform(transform);
        std::vector<float> values(100, value);
        ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 10, values.data(), 10, 10, GDT_Float32,
                                                 0, 0, nullptr),
                  CE_None);
        // Closing the copy flushes it to disk, so the grid is complete before the editor checks
        // the file that names it. The source in memory is a dataset of its own and is closed
        // separately.
        GDALClose(GetGDALDriverManager()->GetDriverByName("AAIGrid")->CreateCopy(
            (folder + "/" + name).c_str(), ds, FALSE, nullptr, nullptr, nullptr));
        GDALClose(ds);
    }
    const std::string atm = folder + "/winds.atm";
    std::ofstream(atm) << "WINDS\nENGLISH\n8 15 1000 \"s.asc\" \"d.asc\"\n";

    CRun run;
    // Month, day, start hour and end hour: {8, 15, 10, 22} is the period the dialog must show as
    // "8/15 : 1000 - 8/15 : 2200".
    run.vantrel.burnPeriods = {{8, 15, 10, 22}};
    ASSERT_TRUE(GetRunSetupHooks().editAtmFile);
    const size_t before = ui.Calls().size();
    bool seen = false;
    int rows = 0;
    WhenShown<CAtmDialog> watcher([&](CAtmDialog* dialog) {
        seen = true;
        // Taken before the buttons below add rows, so it counts what was loaded from the file: its
        // one data line gives 1.
        rows = dialog->grid->GetNumberRows();
        EXPECT_EQ(dialog->periodText->GetLabel(), "8/15 : 1000 - 8/15 : 2200");
        // Every heading, "Time(hhmm)" among them, has the room its text needs.
        for (int c = 0; c < dialog->grid->GetNumberCols(); ++c) {
            const wxString heading = dialog->grid->GetColLabelValue(c);
            const wxFont labels = dialog->grid->GetLabelFont();
            int width = 0;
            // The label font is passed because the headings are drawn in it; without it the text
            // would be measured in the grid's own font. A heading 60 pixels wide needs a column of
            // at least 64.
            dialog->grid->GetTextExtent(heading, &width, nullptr, nullptr, nullptr, &labels);
            EXPECT_LE(width + 4, dialog->grid->GetColSize(c)) << heading;
        }
        Send(dialog, wxEVT_BUTTON, 1144);
        // The cursor stands on the single 1000 row when the two buttons are pressed. Together they
        // must leave 1000 in row 1 and 1100, an hour later, in row 2.
        dialog->grid->SetGridCursor(0, 0);
        Send(dialog, wxEVT_BUTTON, 1412);
        Send(dialog, wxEVT_BUTTON, 1411);
        EXPECT_EQ(dialog->grid->GetCellValue(1, 2), "1000");
        EXPECT_EQ(dialog->grid->GetCellValue(2, 2), "1100");
        // Tab pressed on the last column runs on into the next row, Shift+Tab comes back.
        {
            wxUIActionSimulator user;
            const wxRect rect = dialog->grid->GetScreenRect();
            user.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
            dialog->Raise();
            // Starts at the end of row 0. By default wxGrid does nothing on Tab in the last
            // column, so the move to (1, 0) is behaviour the dialog has to supply, and it needs
            // the rows added above.
            dialog->grid->SetGridCursor(0, dialog->grid->GetNumberCols() - 1);
            // Simulated keys go to whichever window has the focus, and the cells live in the
            // grid's inner window. The Pump after this lets the focus change take effect before
            // Tab is sent.
            dialog->grid->GetGridWindow()->SetFocus();
            Pump(5);
            user.Char(WXK_TAB);
            Pump(5);
            EXPECT_EQ(dialog->grid->GetGridCursorRow(), 1);
            EXPECT_EQ(dialog->grid->GetGridCursorCol(), 0);
            user.Char(WXK_TAB, wxMOD_SHIFT);
            Pump(5);
            EXPECT_EQ(dialog->grid->GetGridCursorRow(), 0);
            EXPECT_EQ(dialog->grid->GetGridCursorCol(), dialog->grid->GetNumberCols() - 1);
        }
        Pump(5);
        Screenshot("atm-editor.png");
        // Escape asks before the changes are dropped.
        ui.messageAnswers = {platform::MsgResult::No};
        // The added rows count as changes, so closing asks. With No queued, the dialog closes
        // unsaved, and the opener is still expected to return the path it was given.
        dialog->TryClose();
    });
    const std::string result =
        GetRunSetupHooks().editAtmFile(atm, run, run.vantrel.burnPeriods, run.inputs.conditioningStart);
    EXPECT_TRUE(seen);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(result, atm);
    const auto messages = Messages(ui, before);
    // Asserted, since the two lines below index into the list. The count also shows that the
    // buttons that added rows raised no message of their own.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "File appears to be a valid ATM file");
    EXPECT_EQ(messages[1], "Changes have not been saved. Save before closing?");
    EXPECT_TRUE(app->AtmLayout.Loaded);
}

TEST_F(WeatherToolsProgramTest, EditWxSetsValuesAndTheEditorShowsThem) {
    const std::string wxs = root + "/samples/sample.wxs";
    WxStream before;
    // Read before the edit, because the number of records is needed later for the expected
    // message: a stream of 72 records must give "72 records were updated".
    ASSERT_GT(before.Read(wxs), 2);
    ASSERT_TRUE(GetRunSetupHooks().editWeatherStream);
    const size_t first = ui.Calls().size();
    bool editorSeen = false, bulkSeen = false;
    std::string shownTemperature;
    WhenShown<CWXSEditDialog> editorWatcher([&](CWXSEditDialog* editor) {
        editorSeen = true;
        EXPECT_TRUE(editor->FindWindow(IDC_WXS_BULK_EDIT)->IsEnabled());
        // Set up inside the editor's callback, before the click that opens the bulk dialog. That
        // dialog is driven and cancelled within the click, so the grid cell read afterwards
        // already shows the new value.
        WhenShown<CWxsBulkEditDlg> bulkWatcher([&](CWxsBulkEditDlg* dialog) {
            bulkSeen = true;
            wxtest::ChooseItem(dialog->targetCombo, "Temperature");
            wxtest::TypeOver(dialog->constantEdit, "77");
            // The statement is built from the two fields above, so the target and the constant
            // have to be entered before it is compared.
            EXPECT_EQ(dialog->statementEdit->GetValue(), "Set Temperature = 77");
            ui.messageAnswers = {platform::MsgResult::Yes};
            wxtest::ClickButton(dialog, 1441);
            Screenshot("wxs-bulk-edit.png");
            wxtest::ClickButton(dialog, wxID_CANCEL);
        });
        wxtest::ClickButton(editor, IDC_WXS_BULK_EDIT);
        shownTemperature = editor->grid->GetCellValue(0, 1).utf8_string();
        // Drops any Yes still queued, which could otherwise answer a question raised while the
        // editor closes.
        ui.messageAnswers.clear();
        Send(editor, wxEVT_BUTTON, wxID_CANCEL);
    });
    StreamEditorRequest request(platform::OleDateTime::MakeInvalid(), platform::OleDateTime::MakeInvalid());
    request.filePath = wxs;
    GetRunSetupHooks().editWeatherStream(request);
    EXPECT_TRUE(editorSeen);
    EXPECT_TRUE(bulkSeen);
    EXPECT_EQ(shownTemperature, "77");
    const auto messages = Messages(ui, first);
    const std::string updated = std::to_string(before.records.size()) + " records were updated";
    EXPECT_NE(std::find(messages.begin(), messages.end(), updated), messages.end())
        << (messages.empty() ? std::string("no message") : messages.front());
    EXPECT_TRUE(app->ConditionLayout.Loaded);
}

TEST_F(WeatherToolsProgramTest, GraphWxOpensTheGraphAndTurnsItsPages) {
    const std::string wxs = root + "/samples/sample.wxs";
    bool graphSeen = false, optionsSeen = false;
    uint32_t windColour = 0;
    int days = 0;
    std::pair<int, int> firstPage, secondPage, backPage;
    WhenShown<CWXSEditDialog> editorWatcher([&](CWXSEditDialog* editor) {
        EXPECT_TRUE(editor->FindWindow(IDC_WXS_GRAPH)->IsEnabled());
        WhenShown<CWxsGraphDlg> graphWatcher([&](CWxsGraphDlg* graph) {
            graphSeen = true;
            days = graph->paging.DayCount();
            firstPage = {graph->paging.FirstDay(), graph->paging.LastDay()};
            Pump(5);
            Screenshot("wxs-graph.png");
            // 1374 turns to the next page and 1433 turns back. The page is noted after each press,
            // so that the last one can be compared with the first.
            Send(graph, wxEVT_BUTTON, 1374);
            secondPage = {graph->paging.FirstDay(), graph->paging.LastDay()};
            Send(graph, wxEVT_BUTTON, 1433);
            backPage = {graph->paging.FirstDay(), graph->paging.LastDay()};
            // Graph Options: the automatic "Default Wind Color" is stored by Apply.
            app->WxGraphSettings.VarColor[2] = 0x111111;
            WhenShown<CWxsGraphPropertiesDlg> optionsWatcher([&](CWxsGraphPropertiesDlg* options) {
                optionsSeen = true;
                // VarColor[2] was set to 0x111111 above, so finding the default colour afterwards
                // proves that Apply stored the automatic choice and that it was not there already.
                options->varColour[2]->Choose(ColourButton::AutomaticItemId);
                options->hatchBox->SetValue("Upward Hatch");
                Send(options, wxEVT_BUTTON, 1023);
                // Read after Apply (1023) and before Cancel, so the value cannot come from the
                // closing of the dialog.
                windColour = app->WxGraphSettings.VarColor[2];
                Send(options, wxEVT_BUTTON, wxID_CANCEL);
            });
            Send(graph, wxEVT_BUTTON, 1469);
            // The windows close from the inside out: options, then graph, then editor. The graph
            // has to end before the Send that opened it can return and the editor can be
            // cancelled.
            graph->EndModal(wxID_CANCEL);
        });
        Send(editor, wxEVT_BUTTON, IDC_WXS_GRAPH);
        Send(editor, wxEVT_BUTTON, wxID_CANCEL);
    });
    StreamEditorRequest request(platform::OleDateTime::MakeInvalid(), platform::OleDateTime::MakeInvalid());
    request.filePath = wxs;
    GetRunSetupHooks().editWeatherStream(request);
    EXPECT_TRUE(graphSeen);
    ASSERT_GE(days, 1);
    // A page holds at most two days: five days give (0, 1) at first, a single day gives (0, 0).
    EXPECT_EQ(firstPage, std::make_pair(0, std::min(days, 2) - 1));
    // With one or two days there is no further page to turn to.
    if (days > 2) {
        EXPECT_NE(secondPage, firstPage);
    }
    EXPECT_EQ(backPage, firstPage);
    EXPECT_TRUE(optionsSeen);
    EXPECT_EQ(windColour, 0xDC0ADCu);
    EXPECT_EQ(app->WxGraphSettings.PrecipHatch, 2);
}

// The panes painted by the wx canvas: record cells in their colours, bars in the precipitation
// colour, and an upward hatch drawn as lines rising to the right.
TEST_F(WeatherToolsProgramTest, GraphPanesPaintTheirColours) {
    WxStream stream;
    for (int i = 0; i < 72; ++i) {
        WxRecord r;
        // Spans are in days, and the division must be in floating point: record 30 lies 1.25 days
        // on, at 06:00 on 16 July. Integer division would put the first 24 records all at
        // midnight.
        r.time = platform::OleDateTime(2021, 7, 15, 0, 0, 0) + platform::OleDateTimeSpan(i / 24.0);
        r.temperature = 60 + i % 10;
        r.relativeHumidity = 30;
        r.precipitation = i == 30 || i == 50 ? 0.35 : (i == 40 ? 0.2 : 0.0);
        r.windSpeed = 5;
        stream.records.push_back(r);
    }
    CWxGraphSettings settings;
    // The period and the two limits fall inside the 72 hours, so the stream crosses their edges:
    // 10:00 to 18:00 on 16 July is records 34 to 42, and the limits fall at records 6 and 60.
    const auto colours =
        BuildRecordColors(stream, {{7, 16, 10, 18}}, platform::OleDateTime(2021, 7, 15, 6, 0, 0),
                          platform::OleDateTime(2021, 7, 17, 12, 0, 0), settings.RecordColor);
    // Packs red into the lowest byte, as the settings hold their colours, so the two compare
    // directly: red 1, green 2, blue 3 gives 0x030201.
    auto pixel = [](const wxImage& image, int x, int y) {
        return static_cast<uint32_t>(image.GetRed(x, y)) | static_cast<uint32_t>(image.GetGreen(x, y)) << 8 |
               static_cast<uint32_t>(image.GetBlue(x, y)) << 16;
    };
    for (int hatch : {-1, 2}) {
        settings.PrecipHatch = hatch;
        wxBitmap bitmap(800, 600, 24);
        WxGraphFrame frame;
        {
            // The inner scope ends the DC, which releases the bitmap before it is converted to an
            // image. The frame is copied out because the canvas goes with the scope.
            wxMemoryDC dc(bitmap);
            WxDcCanvas canvas(dc);
            PaintWxGraphPane(canvas, WxGraphPane::Precipitation, stream, 0, 71, colours, settings);
            frame = MakeWxGraphFrame(canvas, 0, 71);
        }
        const wxImage image = bitmap.ConvertToImage();
        image.SaveFile(
            std::string(std::getenv("QUENLOR_BUILD_DIR") ? std::getenv("QUENLOR_BUILD_DIR") : "/tmp") +
                "/tests/graph-precip-" + std::to_string(hatch + 1) + ".png",
            wxBITMAP_TYPE_PNG);
        ASSERT_GT(frame.spacing, 4);
        for (int i = 0; i < 71; ++i) {
            // A bar is centred on its record and reaches about half a spacing to each side, so it
            // can cover the sample points of its own record and of the one before: the bar at 30
            // affects 29 and 30.
            if (i == 29 || i == 30 || i == 39 || i == 40 || i == 49 || i == 50)
                continue;
            EXPECT_EQ(pixel(image, frame.X(i) + frame.spacing / 2, frame.plotBottom - 4),
                      colours[static_cast<size_t>(i)])
                << "record " << i;
        }
        const GraphAxis axis = PrecipitationAxis(stream, 0, 71);
        const int top = frame.Y(0.35, axis);
        if (hatch < 0) {
            EXPECT_EQ(pixel(image, frame.X(30), (top + frame.plotBottom) / 2), settings.VarColor[4]);
            continue;
        }
        int coloured = 0, offLine = 0, lineSum = -1;
        const int half = frame.spacing / 2;
        // The inset of 3 pixels keeps the edges of the bar out of the count.
        for (int y = top + 3; y < frame.plotBottom - 3; ++y)
            for (int x = frame.X(30) - half + 3; x <= frame.X(30) + half - 3; ++x) {
                if (pixel(image, x, y) != settings.VarColor[4])
                    continue;
                ++coloured;
                if (lineSum < 0)
                    lineSum = (x + y) % 8;
                offLine += (x + y) % 8 == lineSum ? 0 : 1;
            }
        // Without this, a bar with no hatch at all would pass the check below.
        EXPECT_GT(coloured, 3);
        EXPECT_EQ(offLine, 0);
    }
}

// Every text of every pane (value labels, captions, hours and dates) stands clear of the others
// and inside the pane, from the graph window's short panes to a tall one, for one to seven days.
TEST_F(WeatherToolsProgramTest, GraphTextsNeverOverlap) {
    // The canvas the graph window paints on, noting the box of each text it draws.
    class TextBoxCanvas : public WxDcCanvas {
    public:
        using WxDcCanvas::WxDcCanvas;
        void DrawText(const std::string& text, CanvasPoint topLeft) override {
            int w = 0, h = 0;
            GetTextExtent(text, w, h);
            boxes.push_back({text, wxRect(int(topLeft.x), int(topLeft.y), w, h)});
            WxDcCanvas::DrawText(text, topLeft);
        }
        // The text is turned, so its length runs down the pane and its thickness across. A text 60
        // long and 12 thick centred on (10, 64) gets the box at (4, 34), 12 wide and 60 high.
        void DrawVerticalText(const std::string& text, CanvasPoint centre) override {
            int length = 0, thickness = 0;
            GetTextExtent(text, length, thickness);
            boxes.push_back({text, wxRect(int(centre.x - thickness / 2.0), int(centre.y - length / 2.0),
                                          thickness, length)});
            WxDcCanvas::DrawVerticalText(text, centre);
        }
        std::vector<std::pair<std::string, wxRect>> boxes;
    };
    const std::vector<wxSize> sizes{{940, 128}, {940, 220}, {800, 600}, {500, 200}, {1400, 160}};
    for (const int days : {1, 3, 7}) {
        WxStream stream;
        for (int i = 0; i < 24 * days; ++i) {
            WxRecord r;
            r.time = platform::OleDateTime(2021, 7, 15, 0, 0, 0) + platform::OleDateTimeSpan(i / 24.0);
            r.temperature = 40 + i % 50;
            r.relativeHumidity = 5 + i % 90;
            // Rain falls at records 3, 20, 37 and so on, so even the one-day stream has two bars
            // to label.
            r.precipitation = i % 17 == 3 ? 0.35 : 0.0;
            r.windSpeed = i % 30;
            r.cloudCover = i % 100;
            stream.records.push_back(r);
        }
        const int last = static_cast<int>(stream.records.size()) - 1;
        CWxGraphSettings settings;
        const auto colours =
            BuildRecordColors(stream, {}, platform::OleDateTime(2021, 7, 15, 0, 0, 0),
                              platform::OleDateTime(2021, 7, 25, 0, 0, 0), settings.RecordColor);
        for (const wxSize& size : sizes)
            for (const WxGraphPane pane :
                 {WxGraphPane::TemperatureHumidity, WxGraphPane::WindCloud, WxGraphPane::Precipitation}) {
                wxBitmap bitmap(size.x, size.y, 24);
                std::vector<std::pair<std::string, wxRect>> boxes;
                {
                    wxMemoryDC dc(bitmap);
                    TextBoxCanvas canvas(dc);
                    PaintWxGraphPane(canvas, pane, stream, 0, last, colours, settings);
                    boxes = canvas.boxes;
                }
                const std::string where = std::to_string(days) + " days, " + std::to_string(size.x) + " x " +
                                          std::to_string(size.y) + ", pane " + std::to_string(int(pane));
                const wxRect whole(0, 0, size.x, size.y);
                // Guards the loops below, which would pass on an empty list.
                EXPECT_GE(boxes.size(), 4u) << where;
                for (size_t i = 0; i < boxes.size(); ++i) {
                    EXPECT_TRUE(whole.Contains(boxes[i].second))
                        << where << ": " << boxes[i].first << " leaves the pane";
                    // Starting at i + 1 compares each pair once and no box with itself. Boxes that
                    // merely touch do not count as intersecting.
                    for (size_t j = i + 1; j < boxes.size(); ++j)
                        EXPECT_FALSE(boxes[i].second.Intersects(boxes[j].second))
                            << where << ": \"" << boxes[i].first << "\" over \"" << boxes[j].first << "\"";
                }
                if (days == 3 && size == wxSize(800, 600) && pane == WxGraphPane::Precipitation)
                    bitmap.ConvertToImage().SaveFile(std::string(std::getenv("QUENLOR_BUILD_DIR")
                                                                     ? std::getenv("QUENLOR_BUILD_DIR")
                                                                     : "/tmp") +
                                                         "/tests/graph-precip-labels.png",
                                                     wxBITMAP_TYPE_PNG);
            }
    }
}

// Escape, pressed as the user does over each window, closes the text-file editor and the graph;
// the graph properties show the "Style" heading over the hatch list.
TEST_F(WeatherToolsProgramTest, EscapeClosesTheTextEditorAndTheGraph) {
    auto pressEscape = [](wxWindow* window) {
        wxUIActionSimulator user;
        const wxRect rect = window->GetScreenRect();
        user.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        Pump(5);
        window->Raise();
        window->SetFocus();
        Pump(5);
        user.Char(WXK_ESCAPE);
        // Gives the key time to be handled, since the callers look at IsModal straight after this
        // returns.
        Pump(10);
    };
    int editorEscapes = 0;
    WhenShown<CEditorDialog> editorWatcher([&](CEditorDialog* editor) {
        ++editorEscapes;
        pressEscape(editor);
        // A dialog left modal would keep the opener from returning and hang the test, so the
        // failure is recorded and the dialog is closed by force.
        if (editor->IsModal()) {
            ADD_FAILURE() << "Escape left the text editor open";
            editor->EndModal(wxID_CANCEL);
        }
    });
    TextEditorRequest text;
    text.filePath = root + "/samples/sample.fms";
    GetRunSetupHooks().editTextFile(text);
    EXPECT_EQ(editorEscapes, 1);

    const std::string wxs = root + "/samples/sample.wxs";
    bool graphClosed = false, styleHeading = false;
    WhenShown<CWXSEditDialog> streamWatcher([&](CWXSEditDialog* editor) {
        WhenShown<CWxsGraphDlg> graphWatcher([&](CWxsGraphDlg* graph) {
            WhenShown<CWxsGraphPropertiesDlg> optionsWatcher([&](CWxsGraphPropertiesDlg* options) {
                wxWindow* hatch = options->hatchBox;
                // Screen rectangles put the label and the list in the same coordinates. The label
                // must end above the list and start no more than 2 pixels to its left.
                for (wxWindow* child : options->GetChildren())
                    if (auto* label = dynamic_cast<wxStaticText*>(child);
                        label && label->GetLabel() == "Style" &&
                        label->GetScreenRect().GetBottom() <= hatch->GetScreenRect().GetTop() &&
                        label->GetScreenRect().GetLeft() >= hatch->GetScreenRect().GetLeft() - 2)
                        styleHeading = true;
                Send(options, wxEVT_BUTTON, wxID_CANCEL);
            });
            // The options dialog is opened and cancelled within this call, so the Escape that
            // follows reaches the graph and not a dialog on top of it.
            Send(graph, wxEVT_BUTTON, 1469);
            pressEscape(graph);
            graphClosed = !graph->IsModal();
            if (!graphClosed)
                graph->EndModal(wxID_CANCEL);
        });
        Send(editor, wxEVT_BUTTON, IDC_WXS_GRAPH);
        Send(editor, wxEVT_BUTTON, wxID_CANCEL);
    });
    StreamEditorRequest request(platform::OleDateTime::MakeInvalid(), platform::OleDateTime::MakeInvalid());
    request.filePath = wxs;
    GetRunSetupHooks().editWeatherStream(request);
    EXPECT_TRUE(graphClosed);
    EXPECT_TRUE(styleHeading);
}
