// The input-file editors as a user reaches them: the sample landscape opens, a new run's inputs
// page opens the weather stream and the moisture file (each opening its editor), a weather cell is
// changed and saved with Save and Close, a new stream of 24 records is created, and the text
// editor prints to a PDF file.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelPages.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/weather/WxStream.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/RecordDateDlg.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "Quenlor6/weather/ui/WxCUG.h"
#include "Quenlor6/weather/ui/WxsBulkEditDlg.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "platform/wx/ColourButton.h"
#include "platform/wx/MenuButton.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/datectrl.h>
#include <wx/display.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::ChooseItem;
using wxtest::ClickButton;
using wxtest::ClickCell;
using wxtest::ClickOn;
using wxtest::FindShown;
using wxtest::Pump;
using wxtest::Screenshot;
using wxtest::Send;
using wxtest::TypeIntoCell;
using wxtest::TypeOver;
using wxtest::WhenShown;

// The record-date dialog answered by typing the count, the date and the time, then OK clicked.
void AnswerRecordDates(CRecordDateDlg* dates, const wxDateTime& start, int count) {
    // The date is typed in month/day/year order, so the picker has to take its digits in that
    // order; 1 July 2035 goes in as 07/01/2035.
    TypeOver(dates->countEdit, std::to_string(count));
    TypeOver(dates->datePicker, start.Format("%m/%d/%Y").utf8_string());
    // The time box takes digits field by field from the hours on.
    ClickOn(dates->timePicker, wxPoint(3, dates->timePicker->GetClientSize().GetHeight() / 2));
    wxUIActionSimulator().Text(start.Format("%H%M").c_str());
    // The typed keys are still queued events at this point. Pumping hands them to the time box
    // before OK is clicked; without it the dialog could close on the time it opened with.
    Pump(5);
    ClickButton(dates, wxID_OK);
}

// Every record selected by a click on the grid's corner, then "Edit Wx" sets the variable to a
// constant on all of them ("Apply To All", answered Yes) and the dialog is closed.
void BulkSetOnAll(CWXSEditDialog* editor, platform::RecordingUi& ui, const wxString& target,
                  const std::string& value) {
    ClickOn(editor->grid->GetGridCornerLabelWindow());
    // The callback fills this in while the click further down is still being handled. The watcher
    // must therefore exist before that click, and it may hold the locals by reference because it
    // dies with them.
    bool shown = false;
    WhenShown<CWxsBulkEditDlg> watcher([&](CWxsBulkEditDlg* bulk) {
        shown = true;
        ChooseItem(bulk->targetCombo, target);
        TypeOver(bulk->constantEdit, value);
        // The answer is set just before the one button that asks and cleared straight after, so a
        // leftover Yes cannot answer some later message that the test did not expect.
        ui.messageAnswers = {platform::MsgResult::Yes};
        ClickButton(bulk, 1441);
        ui.messageAnswers.clear();
        // By now the constant is already in the editor's records, so leaving with Cancel does not
        // undo it; CreateWxsSavesNewRecordsThatReadBack relies on this when it reads a humidity of
        // 30 back from the file.
        ClickButton(bulk, wxID_CANCEL);
    });
    ClickButton(editor, IDC_WXS_BULK_EDIT);
    EXPECT_TRUE(shown);
}

// "Save and Close" clicked; the editor must close.
void SaveAndClose(CWXSEditDialog* editor) {
    ClickButton(editor, wxID_OK);
    // An editor that refuses to save is still modal here. The failure is recorded without leaving
    // the function, and the dialog is then ended by force, because otherwise its modal loop would
    // keep waiting for a user and the test run would hang.
    if (editor->IsModal()) {
        ADD_FAILURE() << "the editor stayed open";
        editor->EndModal(wxID_CANCEL);
    }
}

// The output comes back with its final newline, which callers must allow for when they compare it.
std::string RunCommand(const std::string& command) {
    return testfiles::CommandOutput(command);
}

// One running program serves the whole suite, so files written under root and changes to the
// samples carry over from test to test. The two helpers share a pattern: install a handler, send
// the menu command that opens a modal sheet, and work on the sheet from inside its own event loop.
// Pages belong to the sheet, so tests copy what they need out of them before the sheet closes.
class InputEditorsProgramTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-editors")); }

    static void TearDownTestSuite() {
        // The helpers' handlers capture locals by reference. Both are cleared before the program
        // stops, so that none can be called with references to a helper that has already returned.
        SetRunSheetShownHandler(nullptr);
        SetVantrelRunSheetShownHandler(nullptr);
        Stop();
    }

    // Makes a new run through the program's command and runs `onSheet` inside its sheet.
    void WithNewRunSheet(const std::function<void(CRunSheet&)>& onSheet) {
        // A failed ASSERT in this helper returns from the helper alone. The calling test goes on
        // with its variables at their starting values and then fails on its own checks.
        CQNL4Doc* doc = app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        // The handler only queues the work. CallAfter delays it until the sheet handles events, so
        // onSheet can click, type and open further dialogs as a user would, and the handler itself
        // returns at once.
        SetRunSheetShownHandler([&](CRunSheet& sheet) {
            sheet.CallAfter([&] {
                onSheet(sheet);
                // This runs even when an ASSERT inside onSheet fails, since that returns from the
                // callback only. The sheet is thus closed either way and the command below can
                // come back.
                Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
            });
        });
        Send(child, wxEVT_MENU, WxId(doccmd::NewQuenlorRun));
        Pump();
        SetRunSheetShownHandler(nullptr);
    }

    // Makes a new fire-growth run through the program's command and runs `onSheet` inside its sheet.
    void WithNewVantrelSheet(const std::function<void(CVantrelRunSheet&)>& onSheet) {
        CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
            sheet.CallAfter([&] {
                onSheet(sheet);
                // onSheet may already have closed the sheet, and wxWidgets does not allow EndModal
                // on a dialog that is not modal.
                if (sheet.IsModal())
                    sheet.EndModal(wxID_CANCEL);
            });
        });
        Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
        Pump();
        SetVantrelRunSheetShownHandler(nullptr);
    }
};

} // namespace

// The edit is saved over the sample in the shared root, so tests that run later read a stream with
// 99 in its third record. The number of records stays the same.
TEST_F(InputEditorsProgramTest, EditWxsSavesAChangedCellAndThePageTakesTheFile) {
    const std::string wxs = root + "/samples/sample.wxs";
    WxStream before;
    ASSERT_GT(before.Read(wxs), 2);
    bool editorSeen = false;
    std::string caption;
    int headingsCols = 0;

    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* page = sheet.inputsPage;
        // SetValue changes the button without sending an event, so the event is built and
        // processed by hand to make the page react to the choice.
        page->streamRadio->SetValue(true);
        wxCommandEvent radio(wxEVT_RADIOBUTTON, page->streamRadio->GetId());
        radio.SetEventObject(page->streamRadio);
        page->streamRadio->GetEventHandler()->ProcessEvent(radio);
        // Opening the stream opens its editor.
        WhenShown<CWXSEditDialog> watcher([&](CWXSEditDialog* editor) {
            editorSeen = true;
            caption = editor->GetTitle().utf8_string();
            headingsCols = editor->grid->GetNumberCols();
            WxCUG* grid = editor->grid;
            const int lastRow = grid->GetNumberRows() - 1, lastCol = grid->GetNumberCols() - 1;
            // Tab wraps from the last cell to the first, Shift+Tab back again.
            ClickCell(grid, lastRow, lastCol);
            wxUIActionSimulator user;
            user.Char(WXK_TAB);
            Pump(5);
            EXPECT_EQ(grid->GetGridCursorRow(), 0);
            EXPECT_EQ(grid->GetGridCursorCol(), 0);
            user.Char(WXK_TAB, wxMOD_SHIFT);
            Pump(5);
            EXPECT_EQ(grid->GetGridCursorRow(), lastRow);
            EXPECT_EQ(grid->GetGridCursorCol(), lastCol);
            // Dragging the first row's lower edge down to a height of 30 gives fonts of 26 and 25.
            grid->MakeCellVisible(0, 0);
            // Shift+Tab left the cursor in the last row, which may have scrolled the first row out
            // of sight. It has to be back on screen before its edge can be measured and dragged.
            Pump(2);
            wxWindow* rowLabels = grid->GetGridRowLabelWindow();
            const int x = rowLabels->GetClientSize().GetWidth() / 2;
            // The lower edge of row 0 lies at its height in grid coordinates, and
            // CalcScrolledPosition turns that into a position in the window. With a height of 20
            // and no scrolling, the edge is 20, the press lands at 19 and the release at 20 - 20 +
            // 30 = 30, which is the new height.
            const int edge = grid->CalcScrolledPosition(wxPoint(0, grid->GetRowSize(0))).y;
            user.MouseMove(rowLabels->ClientToScreen(wxPoint(x, edge - 1)));
            // The grid decides from mouse movement whether the pointer is on a row edge. The move
            // must be handled before the button goes down, or the press would select the row
            // instead of starting a resize.
            Pump(3);
            user.MouseDown();
            Pump(3);
            user.MouseMove(rowLabels->ClientToScreen(wxPoint(x, edge - grid->GetRowSize(0) + 30)));
            Pump(3);
            user.MouseUp();
            Pump(5);
            EXPECT_EQ(grid->GetRowSize(0), 30);
            EXPECT_EQ(grid->NormalFont().GetPixelSize().GetHeight(), 26);
            EXPECT_EQ(grid->ItalicFont().GetPixelSize().GetHeight(), 25);
            EXPECT_EQ(grid->ItalicFont().GetStyle(), wxFONTSTYLE_ITALIC);
            // The user types a new temperature into row 2.
            TypeIntoCell(grid, 2, 1, "99");
            Screenshot("wxs-editor.png");
            SaveAndClose(editor);
        });
        // The path is queued before the command because the command asks for a file through ui,
        // and the queued path takes the place of the user's choice. The editor then opens, is
        // edited and closes while Send is still running.
        ui.paths.push_back(wxs);
        Send(page, wxEVT_MENU, ID_OPEN_WXS);
        EXPECT_EQ(page->rules.weatherStreamFile, wxs);
    });

    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(caption, "Edit WXS File: " + wxs);
    // One fewer than the eight columns of an editor with burn boxes, where Burn is column 0. Here
    // temperature is column 1, as the edit above assumes.
    EXPECT_EQ(headingsCols, 7);
    WxStream after;
    ASSERT_EQ(after.Read(wxs), static_cast<int>(before.records.size()));
    EXPECT_EQ(after.records[2].temperature, 99);
    // The next record and the first time are compared with the stream read before the edit, to
    // show that saving changed the one cell and did not shift or rewrite its neighbours.
    EXPECT_EQ(after.records[3].temperature, before.records[3].temperature);
    EXPECT_EQ(after.records.front().time, before.records.front().time);
}

// The sample's stream with a letter in line 10's precipitation and its last record cut short:
// the page and the editor name both lines, Save and Close asks before the file loses them (No
// keeps the file and the editor), and what the user types is saved as the grid shows it.
TEST_F(InputEditorsProgramTest, AStreamThatDoesNotReadWholeIsNamedAndKeptUntilTheUserAgrees) {
    // The file is taken apart as bytes and the carriage returns are dropped, so that the lines can
    // be joined again with known endings and the result compared byte for byte later.
    std::vector<std::string> lines;
    {
        std::ifstream in(root + "/samples/sample.wxs", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('\r')));
    }
    ASSERT_GT(lines.size(), 12u);
    char precipitation[32] = {};
    // Six whole numbers are skipped and the seventh field is taken as text. Skipped fields do not
    // count in sscanf's result, so success is 1, and the limit of 31 characters leaves room for
    // the terminating zero in the 32-byte buffer.
    ASSERT_EQ(std::sscanf(lines[9].c_str(), "%*d %*d %*d %*d %*d %*d %31s", precipitation), 1);
    lines[9].replace(lines[9].find(precipitation), std::strlen(precipitation), "0.0x0");
    // Twelve characters keep only the leading fields, so the last line starts like a record but
    // ends too early.
    lines.back().resize(12);
    std::string text;
    // Comparing addresses picks out the last element even if another line has the same text. It
    // gets no line ending, so the file really stops in the middle of a record.
    for (const std::string& line : lines)
        text += line + (&line == &lines.back() ? "" : "\r\n");
    const std::string damaged = root + "/damaged.wxs";
    std::ofstream(damaged, std::ios::binary) << text;
    // Messages count lines from 1, so the number of the last line equals the number of lines.
    const int lastLine = static_cast<int>(lines.size());
    const int records = lastLine - 6; // header lines and the two that do not read

    int rows = 0;
    std::array<std::string, 3> shown;
    bool stayedOpen = false;
    std::string bytesAfterNo;
    std::vector<std::string> messages;
    std::string pageFile;
    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* page = sheet.inputsPage;
        // The next click is a real one at a screen position, so the sheet must be in front and
        // drawn first. The point 6 pixels in at mid-height falls on the radio's circle.
        sheet.Raise();
        Pump(20);
        ClickOn(page->streamRadio, wxPoint(6, page->streamRadio->GetClientSize().GetHeight() / 2));
        WhenShown<CWXSEditDialog> watcher([&](CWXSEditDialog* editor) {
            WxCUG* grid = editor->grid;
            rows = grid->GetNumberRows();
            // The columns come from the grid's rules, so the test does not depend on whether a
            // Burn column shifts them. Temperature and wind speed are shown as whole numbers
            // rounded to the nearest, 62.7 as 63 and 7.9 as 8, where cutting off would give 62 and
            // 7; precipitation keeps its decimals.
            TypeIntoCell(grid, 0, grid->rules.tempCol, "62.7");
            TypeIntoCell(grid, 0, grid->rules.windSpeedCol, "7.9");
            TypeIntoCell(grid, 0, grid->rules.precipCol, "0.123");
            shown = {grid->GetCellValue(0, grid->rules.tempCol).utf8_string(),
                     grid->GetCellValue(0, grid->rules.windSpeedCol).utf8_string(),
                     grid->GetCellValue(0, grid->rules.precipCol).utf8_string()};
            // The first attempt is refused. Whether the editor is still modal and what the file
            // holds are both noted before the second attempt, which would change them.
            ui.messageAnswers = {platform::MsgResult::No};
            ClickButton(editor, wxID_OK);
            stayedOpen = editor->IsModal();
            bytesAfterNo = testfiles::ReadFile(damaged);
            ui.messageAnswers = {platform::MsgResult::Yes};
            SaveAndClose(editor);
        });
        // "Load WXS file anyway?" answered Yes.
        ui.messageAnswers = {platform::MsgResult::Yes};
        ui.paths.push_back(damaged);
        // Calls made earlier in the suite are still in the list, so only those from this index on
        // belong to this opening. The loop after Send also picks up the editor's messages, because
        // the editor opens and closes within Send.
        const size_t before = ui.Calls().size();
        Send(page, wxEVT_MENU, ID_OPEN_WXS);
        for (size_t i = before; i < ui.Calls().size(); ++i)
            if (ui.Calls()[i].kind == "Message")
                messages.push_back(ui.Calls()[i].text);
        pageFile = page->rules.weatherStreamFile;
    });

    const std::string line10 = "Line 10 cannot be read as a record: " + lines[9];
    const std::string cut =
        platform::Format("Line %d cannot be read as a record: %s", lastLine, lines.back().c_str());
    // The page's question, the editor's note at opening and the question of Save and Close, twice.
    ASSERT_EQ(messages.size(), 4u);
    // All four messages must name both lines, so that neither the page nor the editor reports just
    // the first problem it meets.
    for (const std::string& message : messages) {
        EXPECT_NE(message.find(line10), std::string::npos) << message;
        EXPECT_NE(message.find(cut), std::string::npos) << message;
    }
    EXPECT_NE(messages[0].find("Load WXS file anyway?"), std::string::npos);
    EXPECT_NE(messages[2].find("Save anyway?"), std::string::npos);
    EXPECT_EQ(rows, records);
    EXPECT_EQ(shown, (std::array<std::string, 3>{"63", "8", "0.123"}));
    EXPECT_TRUE(stayedOpen);
    // Answering No must leave the file byte for byte as it was, damaged lines included.
    EXPECT_EQ(bytesAfterNo, text);

    WxStream after;
    // After Yes the two unreadable lines are gone from the file, so it reads without problems and
    // has the same number of records as the grid had rows.
    ASSERT_EQ(after.Read(damaged), records);
    EXPECT_FALSE(after.HasReadProblems());
    EXPECT_EQ(after.records[0].temperature, 63);
    EXPECT_EQ(after.records[0].windSpeed, 8);
    EXPECT_DOUBLE_EQ(after.records[0].precipitation, 0.123);
    EXPECT_EQ(pageFile, damaged);
}

TEST_F(InputEditorsProgramTest, CreateWxsSavesNewRecordsThatReadBack) {
    const std::string created = root + "/created.wxs";
    bool datesSeen = false;
    std::string pageFile;
    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* page = sheet.inputsPage;
        // The editor appears only after the dates callback has returned, so its watcher cannot be
        // a local of that callback: it would be destroyed too soon. It is held out here and
        // created inside the callback.
        std::unique_ptr<WhenShown<CWXSEditDialog>> editorWatcher;
        WhenShown<CRecordDateDlg> watcher([&](CRecordDateDlg* dates) {
            datesSeen = true;
            // The editor opens once the dates are taken.
            editorWatcher = std::make_unique<WhenShown<CWXSEditDialog>>([&](CWXSEditDialog* editor) {
                EXPECT_EQ(editor->GetTitle(), "Create New WXS File");
                EXPECT_EQ(editor->grid->GetNumberRows(), 24);
                // Blank records have no humidity; the user gives every hour 30 %.
                BulkSetOnAll(editor, ui, "RH", "30");
                ui.paths.push_back(created);
                SaveAndClose(editor);
            });
            AnswerRecordDates(dates, wxDateTime(1, wxDateTime::Jul, 2035, 0, 0, 0), 24);
        });
        Send(page, wxEVT_MENU, ID_CREATE_WXS);
        pageFile = page->rules.weatherStreamFile;
    });
    EXPECT_TRUE(datesSeen);
    WxStream back;
    ASSERT_EQ(back.Read(created), 24);
    EXPECT_EQ(back.records.front().time.GetYear(), 2035);
    // OleDateTime counts months from 1, so July is 7, while the enumerator wxDateTime::Jul used
    // for the typed date has the value 6.
    EXPECT_EQ(back.records.front().time.GetMonth(), 7);
    EXPECT_EQ(back.records.back().relativeHumidity, 30);
    EXPECT_EQ(pageFile, created);
}

// A new stream from the inputs page's "WXS File" button opens on its own hours, every record ready
// to type into (the last too, though it lies at the period's end), and the page takes the stream
// and its period back.
TEST_F(InputEditorsProgramTest, CreateWxsOpensOnTheNewRecordsAndThePageTakesTheirPeriod) {
    const std::string created = root + "/typed.wxs";
    const wxDateTime start(1, wxDateTime::Jul, 2035, 10, 0, 0);
    // Records are one hour apart and the first counts as one of the six, so the last is at 10 + 5
    // = 15:00, not 16:00. The page's period must end on that last record.
    const platform::OleDateTime first(2035, 7, 1, 10, 0, 0), last(2035, 7, 1, 15, 0, 0);
    wxDateTime pickerStart, pickerEnd;
    std::vector<bool> editable;
    std::vector<std::string> clipped;
    std::string typed;
    platform::OleDateTime pageStart, pageEnd;
    std::string pageFile;
    std::vector<std::string> messages;
    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* page = sheet.inputsPage;
        sheet.Raise();
        Pump(20);
        ClickOn(page->streamRadio, wxPoint(6, page->streamRadio->GetClientSize().GetHeight() / 2));
        // The button has to be usable once the stream radio is chosen. If it is not, the callback
        // stops here and the helper still closes the sheet.
        ASSERT_TRUE(page->wxsButton->IsEnabled());
        std::unique_ptr<WhenShown<CWXSEditDialog>> editorWatcher;
        WhenShown<CRecordDateDlg> watcher([&](CRecordDateDlg* dates) {
            editorWatcher = std::make_unique<WhenShown<CWXSEditDialog>>([&](CWXSEditDialog* editor) {
                WxCUG* grid = editor->grid;
                pickerStart = editor->startDate->GetValue();
                pickerEnd = editor->endTime->GetValue();
                // Every heading fits its column.
                const wxFont labelFont = grid->GetLabelFont();
                for (int col = 0; col < grid->GetNumberCols(); ++col) {
                    int w = 0, h = 0;
                    // The headings are measured in the label font, which can differ from the font
                    // the grid window has set; measuring without it could pass a heading that is
                    // really cut off.
                    grid->GetTextExtent(grid->GetColLabelValue(col), &w, &h, nullptr, nullptr, &labelFont);
                    if (w > grid->GetColSize(col))
                        clipped.push_back(grid->GetColLabelValue(col).utf8_string());
                }
                TypeIntoCell(grid, 1, grid->rules.tempCol, "84");
                typed = grid->GetCellValue(1, grid->rules.tempCol).utf8_string();
                // Blank records have no humidity: the user types one into each.
                for (int row = 0; row < grid->GetNumberRows(); ++row) {
                    // Whether the cell can be edited is asked before anything is typed into it,
                    // row by row. The last row is the telling one, since its time equals the end
                    // of the period.
                    editable.push_back(!grid->IsReadOnly(row, grid->rules.rhCol));
                    TypeIntoCell(grid, row, grid->rules.rhCol, "30");
                }
                ui.paths.push_back(created);
                SaveAndClose(editor);
            });
            AnswerRecordDates(dates, start, 6);
        });
        // A real popup menu would wait for a user, so this hook returns the id of the wanted item
        // instead. It finds the item by its label, so renaming the menu item breaks the test.
        PopupMenuChooser = [](wxWindow&, wxMenu& menu) { return menu.FindItem("Create WXS File..."); };
        const size_t before = ui.Calls().size();
        // The menu choice, the dates dialog, the editor and the save all happen before this click
        // returns. Only then is the hook removed, so that later popup menus are not answered by
        // it.
        ClickOn(page->wxsButton);
        PopupMenuChooser = nullptr;
        for (size_t i = before; i < ui.Calls().size(); ++i)
            if (ui.Calls()[i].kind == "Message")
                messages.push_back(ui.Calls()[i].text);
        pageFile = page->rules.weatherStreamFile;
        pageStart = page->rules.start;
        pageEnd = page->rules.end;
    });
    EXPECT_EQ(pickerStart.GetYear(), 2035);
    EXPECT_EQ(pickerStart.GetMonth(), wxDateTime::Jul);
    EXPECT_EQ(pickerEnd.GetHour(), 15);
    // The text after << is evaluated only when the check fails, which means the vector has an
    // element, so front() is not reached on an empty one.
    EXPECT_TRUE(clipped.empty()) << clipped.front();
    EXPECT_EQ(editable, std::vector<bool>(6, true));
    EXPECT_EQ(typed, "84");
    EXPECT_TRUE(messages.empty()) << messages.front();
    WxStream back;
    ASSERT_EQ(back.Read(created), 6);
    EXPECT_EQ(back.records[1].temperature, 84);
    EXPECT_EQ(back.records[5].relativeHumidity, 30);
    EXPECT_EQ(pageFile, created);
    EXPECT_EQ(pageStart, first);
    EXPECT_EQ(pageEnd, last);
}

// The fire-growth stream page: every new record is editable in burn-period mode, and the burn
// periods' range starts at the stream's first hour.
TEST_F(InputEditorsProgramTest, CreateWxsFromTheFireGrowthStreamPageTakesTheStreamsHours) {
    const std::string created = root + "/burning.wxs";
    const wxDateTime start(2, wxDateTime::Aug, 2036, 11, 0, 0);
    std::vector<bool> editable;
    bool markedRed = false, mendedBlack = false;
    wxDateTime pickerStart;
    std::string rangeText;
    platform::OleDateTime pageStart;
    std::vector<std::string> messages;
    WithNewVantrelSheet([&](CVantrelRunSheet& sheet) {
        // If the page cannot be selected the callback ends here, and the helper still ends the
        // sheet.
        ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
        CVantrelWxBpPage* page = sheet.streamPage;
        std::unique_ptr<WhenShown<CWXSEditDialog>> editorWatcher;
        WhenShown<CRecordDateDlg> watcher([&](CRecordDateDlg* dates) {
            editorWatcher = std::make_unique<WhenShown<CWXSEditDialog>>([&](CWXSEditDialog* editor) {
                WxCUG* grid = editor->grid;
                editor->Raise();
                Pump(10);
                pickerStart = editor->startDate->GetValue();
                // A humidity of 150 is marked as it is typed, and unmarked once mended below.
                TypeIntoCell(grid, 0, grid->rules.rhCol, "150");
                // The colour is read before the loop below types 25 over the 150 in row 0. The two
                // flags therefore show the same cell before and after it is mended.
                markedRed = grid->GetCellTextColour(0, grid->rules.rhCol) == *wxRED;
                Pump(10);
                // The keys typed next go to whichever window has the focus, so it is given back to
                // the grid first.
                grid->SetFocus();
                Pump(5);
                for (int row = 0; row < grid->GetNumberRows(); ++row) {
                    editable.push_back(!grid->IsReadOnly(row, grid->rules.rhCol));
                    TypeIntoCell(grid, row, grid->rules.rhCol, "25");
                }
                mendedBlack = grid->GetCellTextColour(0, grid->rules.rhCol) == *wxBLACK;
                ui.paths.push_back(created);
                SaveAndClose(editor);
            });
            AnswerRecordDates(dates, start, 3);
        });
        const size_t before = ui.Calls().size();
        Send(page, wxEVT_MENU, CmdCreateWxs);
        for (size_t i = before; i < ui.Calls().size(); ++i)
            if (ui.Calls()[i].kind == "Message")
                messages.push_back(ui.Calls()[i].text);
        // The label and the start are copied while the sheet still exists, since the page goes
        // away with it.
        rangeText = page->rangeText->GetLabel().utf8_string();
        pageStart = page->rules.conditioningStart;
    });
    EXPECT_EQ(editable, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(markedRed);
    EXPECT_TRUE(mendedBlack);
    EXPECT_EQ(pickerStart.GetYear(), 2036);
    EXPECT_TRUE(messages.empty()) << messages.front();
    WxStream back;
    ASSERT_EQ(back.Read(created), 3);
    EXPECT_EQ(back.records[2].relativeHumidity, 25);
    EXPECT_EQ(pageStart, platform::OleDateTime(2036, 8, 2, 11, 0, 0));
    // Three hourly records from 11:00 are at 11:00, 12:00 and 13:00, so the range runs from 1100
    // to 1300, both taken from the records and not from the sheet's earlier period.
    EXPECT_EQ(rangeText, "Burn Periods must be between 08/02/2036:1100 and 08/02/2036:1300");
}

// A growth report that no desktop program opens shows in the program's own viewer, its last
// column in view.
TEST_F(InputEditorsProgramTest, TheReportViewerShowsTheLastColumn) {
    const std::string report = root + "/growth-report.txt";
    const std::string header = "Elapsed (DD HH:mm) \tCurrent(MM/DD HH:mm) \tFires \tEnclaves \tTotal Acres "
                               "(Ha)\tTimestep Acres (Ha)";
    const std::string row = " 00 01:00 \t\t07/15 14:00 \t        1 \t        0 \t   123.45 (    49.96)\t"
                            "   123.45 (    49.96)";
    // Binary mode keeps the carriage returns exactly as written here, whatever the platform's own
    // line endings are.
    std::ofstream(report, std::ios::binary) << "Run: growth\r\n" << header << "\r\n" << row << "\r\n";
    int textWidth = 0, shownWidth = 0, rightEdge = 0, screenRight = 0;
    WhenShown<CEditorDialog> watcher([&](CEditorDialog* viewer) {
        Pump(10);
        // Tabs are replaced by spaces up to the next multiple of eight, so that the measured text
        // is as wide as the row on screen. The row starts with 10 characters: the first tab adds 8
        // - 10 % 8 = 6 to reach 16, and the second, already on a stop, adds a full 8 to reach 24.
        std::string expanded;
        for (char ch : row)
            expanded += ch == '\t' ? std::string(8 - expanded.size() % 8, ' ') : std::string(1, ch);
        textWidth = viewer->textCtrl->GetTextExtent(wxString::FromUTF8(expanded)).GetWidth();
        shownWidth = viewer->textCtrl->GetClientSize().GetWidth();
        rightEdge = viewer->GetScreenRect().GetRight();
        // The client area leaves out task bars and panels, so a viewer that reaches behind one of
        // them counts as too wide.
        screenRight = wxDisplay(viewer).GetClientArea().GetRight();
        Screenshot("growth-report.png");
        Send(viewer, wxEVT_BUTTON, wxID_CANCEL);
    });
    // RunTextViewer() returns a callable that may be empty. It is checked first because calling an
    // empty one would throw instead of giving a clear failure.
    ASSERT_TRUE(RunTextViewer());
    RunTextViewer()("Fire Growth Report", report);
    EXPECT_GT(textWidth, 0);
    EXPECT_LE(textWidth, shownWidth);
    EXPECT_LE(rightEdge, screenRight);
}

TEST_F(InputEditorsProgramTest, EditFmsOpensTheMoistureFile) {
    const std::string fms = root + "/samples/sample.fms";
    std::string caption, text;
    // It starts as true so that the later check also fails when the editor does not open at all.
    // An unchanged file leaves nothing to save, so the button must be disabled.
    bool saveEnabled = true;
    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* page = sheet.inputsPage;
        WhenShown<CEditorDialog> watcher([&](CEditorDialog* editor) {
            caption = editor->GetTitle().utf8_string();
            text = editor->textCtrl->GetValue().utf8_string();
            saveEnabled = editor->saveButton->IsEnabled();
            Screenshot("text-editor.png");
            Send(editor, wxEVT_BUTTON, wxID_CANCEL);
        });
        ui.paths.push_back(fms);
        Send(page, wxEVT_MENU, ID_OPEN_FMS);
        EXPECT_EQ(page->rules.fuelMoistureFile, fms);
    });
    // The text editor's title is the bare path, unlike the stream editor's, which puts "Edit WXS
    // File: " before it.
    EXPECT_EQ(caption, fms);
    EXPECT_FALSE(saveEnabled);
    std::ifstream in(fms);
    std::string firstLine;
    std::getline(in, firstLine);
    if (!firstLine.empty() && firstLine.back() == '\r')
        firstLine.pop_back();
    // Only the first line is compared, with its carriage return removed, so the check does not
    // depend on how the text control stores line breaks.
    EXPECT_EQ(text.substr(0, firstLine.size()), firstLine);
}

TEST_F(InputEditorsProgramTest, PrintingToAPdfFileGivesTheSplitsPages) {
    std::string text;
    // Numbered lines let the PDF's text tell which lines went to which page, and 130 of them are
    // too many for one Letter sheet.
    for (int i = 1; i <= 130; ++i)
        text += "Printed line " + std::to_string(i) + "\n";
    CEditorDialog editor(app->GetMainFrame());
    editor.textCtrl->ChangeValue(text);
    const std::string pdf = root + "/printed.pdf";
    wxPrintData data;
    data.SetPaperId(wxPAPER_LETTER);
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(wxString::FromUTF8(pdf));
    const int pages = editor.PrintText(data, false);
    // The file may appear only after PrintText has returned, so events are pumped until it exists.
    // The wait is limited to 100 rounds, so a failed print ends in the assertion below and not in
    // an endless loop.
    for (int i = 0; i < 100 && !fs::exists(pdf); ++i)
        Pump(5);
    ASSERT_GT(pages, 1);
    ASSERT_TRUE(fs::exists(pdf));
    // sed prints just the number after "Pages:". Errors are discarded, so a missing tool gives an
    // empty string and the comparison fails.
    const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
    EXPECT_EQ(info, std::to_string(pages) + "\n");
    // The first row of page 2 is on page 2.
    const std::string page2 = RunCommand("pdftotext -f 2 -l 2 -layout '" + pdf + "' - 2>/dev/null");
    int firstOnPage2 = 0;
    {
        // The same page split the printout made: find the first line on page 2 by its number.
        const std::string page1 = RunCommand("pdftotext -f 1 -l 1 -layout '" + pdf + "' - 2>/dev/null");
        int count = 0;
        for (size_t pos = page1.find("Printed line "); pos != std::string::npos;
             pos = page1.find("Printed line ", pos + 1))
            ++count;
        firstOnPage2 = count + 1;
    }
    EXPECT_NE(page2.find("Printed line " + std::to_string(firstOnPage2) + "\n"), std::string::npos)
        << page2 << "\nfirst on page 2: " << firstOnPage2;
}

TEST_F(InputEditorsProgramTest, BurnBoxesOfSelectedRowsFollowTheOneClicked) {
    // The editor is given a pointer to the layout, so the layout is declared first and outlives
    // it.
    WxsEditorLayout layout;
    CWXSEditDialog editor(app->GetMainFrame(), true, {0xA4A0A0, 0xA0FFD2, 0x5780FF},
                          {0xA4A0A0, 0xA0FFD2, 0x5780FF}, &layout);
    WxStream stream;
    for (int i = 0; i < 6; ++i) {
        WxRecord record;
        record.time = platform::OleDateTime(2024, 7, 10, 10 + i, 0, 0);
        record.relativeHumidity = 30;
        stream.records.push_back(record);
    }
    // The editor's rules take ownership of the stream. It has to be in place before InitDialog,
    // which sets up the grid from it; the dialog itself is not shown modally in this test.
    editor.rules.stream = std::make_unique<WxStream>(std::move(stream));
    editor.InitDialog();
    WxCUG* grid = editor.grid;
    ASSERT_EQ(grid->GetNumberCols(), 8);
    EXPECT_EQ(grid->GetColLabelValue(0), "Burn");
    EXPECT_TRUE(editor.colourButtons[2]->IsShown());
    // The first call replaces any selection, and the next two pass true to add to it, leaving rows
    // 1 to 3 selected.
    grid->SelectRow(1);
    grid->SelectRow(2, true);
    grid->SelectRow(3, true);
    // The click is sent as an event, not made with the mouse, so the rows selected above stay
    // selected when the handler runs.
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 2, 0);
    grid->GetEventHandler()->ProcessEvent(click);
    // Row 0 is 10:00, so rows 1 to 3 are 11:00, 12:00 and 13:00. The period ends at 14 because the
    // 13:00 record covers the hour up to 14:00.
    EXPECT_EQ(editor.rules.GetBurnPeriods(), (std::vector<BurnPeriod>{{7, 10, 11, 14}}));
    // Row 3 was selected but not clicked, so its box shows that the click in row 2 was passed on
    // to the whole selection.
    EXPECT_TRUE(grid->GetTable()->GetValueAsBool(3, 0));
    EXPECT_EQ(grid->GetCellBackgroundColour(2, 3), ColourButton::ToWx(0x5780FF));
    // The record colours follow the colour buttons.
    editor.colourButtons[2]->SetColour(0x0000FF);
    // The colour is set in code, so the button's event is sent by hand to make the editor take it
    // up. The same event is used again below for the return to automatic.
    wxCommandEvent chosen(wxEVT_BUTTON, IDC_WXS_BURNING_COLOUR);
    chosen.SetEventObject(editor.colourButtons[2]);
    editor.GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(editor.RecordColors()[2], 0x0000FFu);
    // Colours are stored with red in the lowest byte, so 0x0000FF is pure red, wxColour(255, 0,
    // 0).
    EXPECT_EQ(grid->GetCellBackgroundColour(2, 3), wxColour(255, 0, 0));
    editor.colourButtons[2]->SetColour(AutomaticColour);
    editor.GetEventHandler()->ProcessEvent(chosen);
    // Automatic is not stored as a colour of its own: the editor falls back to the 0x5780FF it was
    // constructed with.
    EXPECT_EQ(editor.RecordColors()[2], 0x5780FFu);
}

namespace {
// A menu button as the user sees it: a picture in place of the text arrow, and the items' pictures.
struct MenuLook {
    // The default is false, so a button that was not found fails the picture check and does not
    // slip through.
    bool picture = false;
    std::string label;
    std::vector<std::string> items, itemsWithoutPicture;
};

// Submenus are walked in place, so the items come out in one flat list in menu order. Separators
// and the entries that open submenus are left out and need no picture.
void CollectItems(wxMenu* menu, MenuLook& look) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (item->IsSubMenu()) {
            CollectItems(item->GetSubMenu(), look);
            continue;
        }
        look.items.push_back(item->GetItemLabelText().utf8_string());
        if (!item->GetBitmap().IsOk())
            look.itemsWithoutPicture.push_back(look.items.back());
    }
}

MenuLook LookAt(MenuButton* button) {
    MenuLook look;
    if (!button)
        return look;
    look.picture = button->GetBitmap().IsOk();
    look.label = button->GetLabel().utf8_string();
    // BuildMenu hands over a new menu that no window owns, so it is deleted here along with its
    // submenus once the items are collected.
    std::unique_ptr<wxMenu> menu(button->BuildMenu());
    CollectItems(menu.get(), look);
    return look;
}
} // namespace

// The run sheet's menu buttons and the stream editor's Records button show their pictures, and
// every item of their menus has its picture.
TEST_F(InputEditorsProgramTest, MenuButtonsAndTheirItemsShowPictures) {
    std::vector<std::pair<std::string, MenuLook>> seen;
    WithNewRunSheet([&](CRunSheet& sheet) {
        CRunInputsPage* inputs = sheet.inputsPage;
        // These five are the first entries of seen. A null button is recorded under the name
        // "missing" with an empty look, so it is reported as a failed check and not followed as a
        // pointer.
        for (MenuButton* button : {inputs->fmsButton, inputs->fmdButton, inputs->wxsButton,
                                   inputs->directionButton, inputs->speedButton})
            seen.emplace_back(button ? std::to_string(button->GetId()) : "missing", LookAt(button));
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
        seen.emplace_back("ignitions", LookAt(sheet.mttPage->ignitionButton));
        seen.emplace_back("barriers", LookAt(sheet.mttPage->barrierButton));
        Screenshot("run-sheet-menu-buttons.png");
        const std::string wxs = root + "/samples/sample.wxs";
        WhenShown<CWXSEditDialog> watcher([&](CWXSEditDialog* editor) {
            seen.emplace_back("records", LookAt(editor->recordsButton));
            // The editor is closed with Cancel because only its button is of interest, and the
            // sample file stays unwritten.
            Send(editor, wxEVT_BUTTON, wxID_CANCEL);
        });
        // The ignition and barrier buttons were on another page, so the inputs page is brought
        // back before its stream is opened.
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Inputs));
        inputs->streamRadio->SetValue(true);
        Send(inputs->streamRadio, wxEVT_RADIOBUTTON, inputs->streamRadio->GetId());
        ui.paths.push_back(wxs);
        Send(inputs, wxEVT_MENU, ID_OPEN_WXS);
    });
    ASSERT_EQ(seen.size(), 8u);
    for (const auto& [name, look] : seen) {
        EXPECT_TRUE(look.picture) << name;
        EXPECT_EQ(look.label.find("\u25be"), std::string::npos) << name << ": " << look.label;
        EXPECT_TRUE(look.itemsWithoutPicture.empty())
            << name << ": " << (look.itemsWithoutPicture.empty() ? "" : look.itemsWithoutPicture.front());
    }
    // Entries 0 to 4 are the inputs page's buttons, 5 is ignitions, 6 barriers and 7 records.
    // Adding a button before the barriers moves this index and the count of eight.
    EXPECT_EQ(seen[6].second.items,
              (std::vector<std::string>{"Open Barriers File...", "Clear Barriers File"}));
}
