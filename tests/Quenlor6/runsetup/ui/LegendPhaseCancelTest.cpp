// The whole program: a basic run with every output on a landscape large enough that its last phase
// (the legends and the vector overlays) takes a while, cancelled by the user once the progress
// window says "Creating Legend for ...". The run ends at once, as a cancelled run: no outputs, no
// run log, no grid file left behind, and the program goes on as before.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "tests/Quenlor6/runsetup/ui/SheetProgramSupport.h"
#include "tests/support/CpuClock.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TiledSample.h"
#include "tests/support/UserInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::Send;

// Large enough that building the overlays cell by cell costs seconds of processor time, small
// enough that the engine itself ends within a minute or so.
constexpr int LandscapeSize = 1400;
// What the run may still spend after the cancel: the legend it is making when the click arrives,
// the clean-up, and the dialog's end. Building the rest of the legends and the spread and spot
// vectors cell by cell took well over this.
constexpr double CancelProcessorSeconds = 1.0;

// The number of grid files in the themes' folder.
size_t GridFiles() {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(GetThemeTempFolder(), error))
        count += entry.path().extension() == ".qnb";
    return count;
}

// Waits for "Creating Legend for" in the progress window, then moves the pointer onto Cancel and,
// at the next look, clicks it: the run's last phase cancelled as its user would.
class LegendPhaseCanceller : public wxTimer {
public:
    std::string statusAtCancel;
    std::string lastStatus;
    std::optional<double> cpuAtClick;
    std::vector<std::string> outOfView;
    bool sawOk = false;

    void Notify() override {
        CUPDialog* dialog = wxtest::FindShown<CUPDialog>();
        if (!dialog)
            return;
        lastStatus = dialog->GetStatusText()->GetLabel().utf8_string();
        wxButton* cancel = dialog->GetCancelButton();
        sawOk = sawOk || cancel->GetLabel() == "Ok";
        if (cpuAtClick)
            return;
        if (!pointerOnCancel) {
            if (lastStatus.rfind("Creating Legend for", 0) != 0 || !cancel->IsEnabled())
                return;
            statusAtCancel = lastStatus;
            outOfView = wxtest::ControlsOutOfView(dialog);
            const wxRect rect = cancel->GetScreenRect();
            user.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
            pointerOnCancel = true;
            return;
        }
        cpuAtClick = testclock::ProcessCpuSeconds();
        user.MouseClick();
    }

private:
    wxUIActionSimulator user;
    bool pointerOnCancel = false;
};

class LegendPhaseCancelTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(
            StartOn("quenlor6-legend-cancel", [](const std::string& folder, std::string& error) {
                const sample::Landscape land = sampletest::TiledSample(LandscapeSize);
                const std::string path = folder + "/big.lcp";
                return sample::WriteLandscape(land, path, error) &&
                               sample::WriteFuelMoistures(land, folder + "/big.fms", error)
                           ? path
                           : std::string();
            }));
        SizeMainWindow(1280, 800);
    }
    static void TearDownTestSuite() {
        SetRunSheetShownHandler(nullptr);
        Stop();
    }
};

} // namespace

TEST_F(LegendPhaseCancelTest, CancelDuringTheLegendsEndsTheRunAtOnce) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    wxWindow* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const size_t gridFilesBefore = GridFiles();
    CTheme* shownBefore = doc->GetVisibleTheme();

    LegendPhaseCanceller canceller;
    sheettest::EditorCloser closer;
    std::optional<double> cpuAtEnd;
    int ticked = 0;
    bool spreadVectorsTicked = false;
    std::string sheetStatus;
    SetRunSheetShownHandler([&](CRunSheet& sheet) {
        sheet.CallAfter([&] {
            // The moistures of the landscape and the first crown fire method; the moisture file
            // opens its editor, which the user closes unchanged.
            CRunInputsPage* inputs = sheet.inputsPage;
            ui.paths.push_back(root + "/big.fms");
            Send(inputs, wxEVT_MENU, ID_OPEN_FMS);
            inputs->crownFireMethod->SetSelection(0);
            Send(inputs->crownFireMethod, wxEVT_CHOICE, inputs->crownFireMethod->GetId());
            // Every output the page offers, ticked with the pointer.
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            sheet.Raise();
            Pump(10);
            for (wxCheckBox* box : sheet.outputsPage->boxes)
                if (box->IsShown() && box->IsEnabled() && !box->GetValue())
                    wxtest::ClickOn(box);
            for (wxCheckBox* box : sheet.outputsPage->boxes)
                ticked += box->GetValue() ? 1 : 0;
            spreadVectorsTicked = sheet.outputsPage->boxes[OutSpreadVectors]->GetValue();
            canceller.Start(10);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            cpuAtEnd = testclock::ProcessCpuSeconds();
            canceller.Stop();
            Pump(5);
            sheetStatus = sheet.statusBar->GetStatusText(2).utf8_string();
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    closer.Start(50);
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    Send(child, wxEVT_MENU, WxId(doccmd::NewQuenlorRun));
    Pump();
    closer.Stop();
    SetRunSheetShownHandler(nullptr);

    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1) << "the New Run command made no run";
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(spreadVectorsTicked);
    EXPECT_GE(ticked, 13);
    ASSERT_TRUE(canceller.cpuAtClick)
        << "never saw the legends; last progress text: " << canceller.lastStatus;
    ASSERT_TRUE(cpuAtEnd);
    EXPECT_TRUE(canceller.outOfView.empty()) << canceller.outOfView.front();
    const double afterCancel = *cpuAtEnd - *canceller.cpuAtClick;
    std::printf("Cancelled at \"%s\": %.3f s of processor time to the end of the run\n",
                canceller.statusAtCancel.c_str(), afterCancel);
    EXPECT_LT(afterCancel, CancelProcessorSeconds);

    // Ended as a cancelled run: said so, nothing of its outputs kept, no grid file left.
    EXPECT_FALSE(canceller.sawOk);
    EXPECT_NE(std::find(ui.Messages().begin(), ui.Messages().end(), RunCancelledText), ui.Messages().end());
    EXPECT_TRUE(run->themes.empty());
    EXPECT_TRUE(run->legends.empty());
    EXPECT_FALSE(run->spreadVectorTheme);
    EXPECT_FALSE(run->maxSpotVectorTheme);
    EXPECT_TRUE(run->runLogs.empty());
    EXPECT_EQ(run->GetQuenlor(), nullptr);
    EXPECT_NE(sheetStatus, "Existing outputs up to date");
    EXPECT_EQ(GridFiles(), gridFilesBefore);

    // The program goes on: the map is drawn again with the theme it showed before.
    doc->UpdateAllViews(HintListsChanged);
    Pump(40);
    EXPECT_EQ(doc->GetVisibleTheme(), shownBefore);
}
