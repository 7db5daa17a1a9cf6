// The run sheet, its pages and dialogs on real wx windows.

#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelOutputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelZephyrionDialog.h"
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"

#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Ui.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>

namespace {

// wxSetAssertHandler installs this in place of wx's own handling, so a failed wx assertion becomes
// a non-fatal gtest failure in the running test and the test carries on. The unnamed parameter is
// the function name, which the message leaves out.
void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

// Plays the user's click on a control. SetValue on a wx check box or radio button changes its
// state without raising an event, so a test sets the state first and then calls this to make the
// page react. ProcessEvent runs the handlers before it returns, so results can be checked on the
// next line. For a check box, value is the new checked state that the event carries.
void Send(wxWindow* window, wxEventType type, int id, int value = 0) {
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    event.SetInt(value);
    window->GetEventHandler()->ProcessEvent(event);
}

// The wx application is started once for the suite, while each test gets its own folder, moisture
// file, message recorder and run. Tests put local objects such as work areas into run, which
// outlives them, so they must take those pointers out again before they return.
class RunSheetWindowTest : public testing::Test {
protected:
    // Starts wx without entering its main loop. Work queued with CallAfter therefore waits until a
    // ShowModal call runs an event loop. The arguments are static so that they outlive this
    // function, and wxEntryStart takes argc by reference.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "runsheet";
        static char* argv[] = {name, nullptr};
        // The application object has to be set before wxEntryStart, which then initialises this
        // instance.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        // Sends wx log output to stderr, so that no message box waits for a user.
        wxLog::SetActiveTarget(new wxLogStderr);
        wxSetAssertHandler(FailOnAssert);
    }

    RunSheetWindowTest() {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because the destructor removes the
        // folder after each one.
        folder = std::filesystem::temp_directory_path() / ("runsheet-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        fms = (folder / "m.fms").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a sheet can read it.
        std::ofstream(fms) << "0 6 7 8 60 90 16\n";
        run.inputs.fuelMoistureFile = fms;
        run.outputs.crownFireMethod = 0;
        // The one selected output, which the status bar reports as "1 outputs selected".
        run.outputs.flameLength = true;
    }
    ~RunSheetWindowTest() override {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the whole test process.
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::string fms;
    // Collects the messages the sheets and dialogs give. They add up until Clear, and tests
    // compare the whole list, so one message too many fails as surely as a missing one.
    platform::ScopedRecordingUi ui;
    CRun run;
};

} // namespace

// SetRun builds no more than the page being shown; the outputs page comes into being on the first
// SelectPage. Until then its controls must not be touched, and questions about it are answered
// from the run.
TEST_F(RunSheetWindowTest, PagesAreBuiltWhenFirstShown) {
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    EXPECT_EQ(sheet.GetTitle(), "Run : New Run");
    EXPECT_TRUE(sheet.inputsPage->IsCreated());
    EXPECT_FALSE(sheet.outputsPage->IsCreated());
    // On the basic sheet Launch belongs to the outputs page: hidden and disabled on the inputs
    // page, shown with the label "Launch Basic FB" on the outputs page, and back to plain "Launch"
    // on return.
    EXPECT_FALSE(sheet.launchButton->IsShown());
    EXPECT_FALSE(sheet.launchButton->IsEnabled());
    EXPECT_EQ(sheet.statusBar->GetId(), 102);
    EXPECT_EQ(sheet.statusBar->GetFieldsCount(), 3);
    EXPECT_EQ(sheet.statusBar->GetStatusText(0), "Inputs OK");
    EXPECT_EQ(sheet.statusBar->GetStatusText(1), "1 outputs selected");
    EXPECT_EQ(sheet.statusBar->GetStatusText(2), "No existing outputs");
    // The never-shown outputs page answers from the run.
    EXPECT_TRUE(sheet.Rules().ValidatePage(RunSheetPage::Outputs));

    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
    EXPECT_TRUE(sheet.outputsPage->IsCreated());
    EXPECT_TRUE(sheet.outputsPage->boxes[OutFlameLength]->GetValue());
    EXPECT_TRUE(sheet.launchButton->IsShown());
    EXPECT_TRUE(sheet.launchButton->IsEnabled());
    EXPECT_EQ(sheet.launchButton->GetLabel(), "Launch Basic FB");
    EXPECT_EQ(sheet.launchButton->GetId(), 1066);

    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Inputs));
    EXPECT_FALSE(sheet.launchButton->IsShown());
    EXPECT_EQ(sheet.launchButton->GetLabel(), "Launch");
}

// Changing page first checks and stores the page being left. One refused value, here 181 against a
// limit of 180, stops the change, leaves the notebook at page 0 and gives one message.
TEST_F(RunSheetWindowTest, ARefusedValueKeepsThePage) {
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    sheet.inputsPage->nameEdit->SetValue("Ridge");
    sheet.inputsPage->windSpeed->edit->SetValue("181");
    EXPECT_FALSE(sheet.SelectPage(RunSheetPage::Outputs));
    EXPECT_EQ(sheet.notebook->GetSelection(), 0);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter an integer between 0 and 180."});
    // What the page held before the exchange is already in the run.
    EXPECT_EQ(run.inputs.windSpeed, 0);
    // The new name was acceptable, yet it is not stored either while another field on the same
    // page is refused.
    EXPECT_EQ(run.name, "New Run");

    sheet.inputsPage->windSpeed->edit->SetValue("12");
    // Foliar moisture takes 20 to 200 percent, as its spin does.
    for (const char* typed : {"-5", "19.9", "200.5", "nan"}) {
        // Cleared on each pass so that the list holds just the message for this value.
        ui->Clear();
        // 19.9 and 200.5 lie just outside the two limits. The "nan" case matters because every
        // ordered comparison with NaN is false, so a check written only as "below 20 or above 200"
        // would accept it.
        sheet.inputsPage->foliarMoisture->edit->SetValue(typed);
        EXPECT_FALSE(sheet.SelectPage(RunSheetPage::Outputs)) << typed;
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter a number between 20 and 200."})
            << typed;
    }
    // Still the value the run started with; none of the four refused texts reached it.
    EXPECT_EQ(run.inputs.foliarMoisture, 100.0);
    // The lower limit itself is allowed.
    sheet.inputsPage->foliarMoisture->edit->SetValue("20");
    EXPECT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
    sheet.OnApply();
    EXPECT_EQ(run.inputs.windSpeed, 12);
    EXPECT_EQ(run.name, "Ridge");
}

// A foliar moisture with more digits than "%g" shows (an imported run) is shown and applied as the
// run holds it, not cut to six digits.
TEST_F(RunSheetWindowTest, TheFoliarMoistureIsShownAndAppliedWithEveryDigit) {
    // Nine significant digits, where "%g" would give 87.1235. The exact comparison after Apply
    // holds only if the text shown reads back as the same double.
    run.inputs.foliarMoisture = 87.1234567;
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    EXPECT_EQ(sheet.inputsPage->foliarMoisture->GetText(), "87.1234567");
    sheet.OnApply();
    EXPECT_EQ(run.inputs.foliarMoisture, 87.1234567);
}

// The travel-time and treatment settings the engine takes with decimals are shown and applied as
// the run holds them (an imported 30.5 is not 30); one it takes only whole is refused as such.
TEST_F(RunSheetWindowTest, TravelTimeDecimalsAreShownAndAppliedWholeOnesRefused) {
    // The fractions in this test are sums of powers of two, such as 0.125 and 250.0625, so doubles
    // hold them exactly and EXPECT_EQ can compare them without a tolerance.
    run.mtt.resolution = 30.5;
    run.mtt.simulationTime = 90.25;
    run.mtt.travelPathInterval = 250.125;
    run.treat.resolution = 45.5;
    run.treat.treatmentDimension = 150.75;
    run.treat.treatmentFraction = 0.125;
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
    CTrevassePage* mtt = sheet.mttPage;
    EXPECT_EQ(mtt->resolution->GetText(), "30.5");
    EXPECT_EQ(mtt->simulationTime->GetText(), "90.25");
    EXPECT_EQ(mtt->travelInterval->GetText(), "250.125");
    // Spot delay is a whole-number field, so Apply refuses 5.5 rather than rounding it, and the
    // run keeps 0.
    mtt->spotDelay->edit->SetValue("5.5");
    sheet.OnApply();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(run.mtt.spotDelay, 0);
    mtt->spotDelay->edit->SetValue("5");
    mtt->travelInterval->edit->SetValue("250.0625");
    // Leaving the travel-time page needs its values to be accepted, which is why the spot delay
    // was set to 5 first. The treatment page's controls exist only after this call.
    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Treatment));
    CTreatPage* treat = sheet.treatPage;
    EXPECT_EQ(treat->resolution->GetText(), "45.5");
    EXPECT_EQ(treat->dimension->GetText(), "150.75");
    EXPECT_EQ(treat->fraction->GetValue().utf8_string(), "0.125");
    // Refused although its value is whole: the field goes by how the number is written, and a
    // decimal point is not accepted.
    treat->iterations->edit->SetValue("2.0");
    sheet.OnApply();
    EXPECT_EQ(ui->Messages().back(), "Please enter an integer.");
    treat->iterations->edit->SetValue("2");
    sheet.OnApply();
    EXPECT_EQ(run.mtt.resolution, 30.5);
    EXPECT_EQ(run.mtt.simulationTime, 90.25);
    EXPECT_EQ(run.mtt.travelPathInterval, 250.0625);
    EXPECT_EQ(run.mtt.spotDelay, 5);
    EXPECT_EQ(run.treat.resolution, 45.5);
    EXPECT_EQ(run.treat.treatmentDimension, 150.75);
    EXPECT_EQ(run.treat.treatmentFraction, 0.125);
    EXPECT_EQ(run.treat.iterations, 2);
}

// Random ignitions and a fire list give each fire whole minutes: the page says so when Random is
// chosen over a time with a fraction and refuses it on Apply; a whole time is taken.
TEST_F(RunSheetWindowTest, RandomIgnitionsRefuseASimulationTimeWithAFraction) {
    run.mtt.simulationTime = 90.25;
    run.mtt.outBurnProbabilities = 1;
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
    CTrevassePage* mtt = sheet.mttPage;
    const std::string refusal = "A random-ignition or fire-list run takes the simulation time in whole "
                                "minutes. Please enter an integer between 0 and 10000.";
    mtt->randomRadio->SetValue(true);
    // Setting the radio button raised no event, so this is what makes the page notice the choice.
    // It warns at once but leaves 90.25 in the box for the user to correct.
    Send(mtt->randomRadio, wxEVT_RADIOBUTTON, 1238);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{refusal});
    EXPECT_EQ(mtt->simulationTime->GetText(), "90.25");
    ui->Clear();
    sheet.OnApply();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{refusal});
    // The refused Apply stores neither the time nor the choice of Random, so the run never pairs
    // random ignitions with a fractional time. With 90 typed, both go in together and the source
    // becomes 2.
    EXPECT_EQ(run.mtt.ignitionSource, 0);
    EXPECT_EQ(run.mtt.simulationTime, 90.25);
    ui->Clear();
    mtt->simulationTime->edit->SetValue("90");
    sheet.OnApply();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>());
    EXPECT_EQ(run.mtt.ignitionSource, 2);
    EXPECT_EQ(run.mtt.simulationTime, 90);
}

// Apply is disabled when a run is loaded, enabled by an edit and disabled again once the edit is
// stored. Setting the name is enough here, with no event sent by hand as for check boxes and radio
// buttons.
TEST_F(RunSheetWindowTest, ApplyFollowsEdits) {
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    EXPECT_FALSE(sheet.applyButton->IsEnabled());
    // Set beforehand so that the test can see Apply clear it: a stored edit means the existing
    // outputs no longer count as current.
    run.basicOutputsCurrent = true;
    sheet.inputsPage->nameEdit->SetValue("Ridge");
    EXPECT_TRUE(sheet.applyButton->IsEnabled());
    sheet.OnApply();
    EXPECT_FALSE(sheet.applyButton->IsEnabled());
    EXPECT_EQ(run.name, "Ridge");
    EXPECT_FALSE(run.basicOutputsCurrent);
    // Apply on the inputs page leaves Launch disabled.
    EXPECT_FALSE(sheet.launchButton->IsEnabled());
}

TEST_F(RunSheetWindowTest, AllFourSpeedUnitsAreOffered) {
    run.inputs.windSpeedUnits = 3;
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    // Fatal on a mismatch, so the lines below never index a list that is too short. The run holds
    // the unit as a position in this list, and 3 is the last one.
    ASSERT_EQ(sheet.inputsPage->speedUnits->GetCount(), 4u);
    EXPECT_EQ(sheet.inputsPage->speedUnits->GetString(2), "m/sec @ 10m");
    EXPECT_EQ(sheet.inputsPage->speedUnits->GetSelection(), 3);
    sheet.inputsPage->nameEdit->SetValue("Ridge");
    sheet.OnApply();
    EXPECT_EQ(run.inputs.windSpeedUnits, 3);
}

TEST_F(RunSheetWindowTest, LaunchAndUnchangedRelaunch) {
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    int launches = 0;
    // Takes the place of the engine run. OnLaunch calls it synchronously and takes true as
    // success. While it runs the sheet is disabled, the run points back to the sheet and
    // GetQuenlor gives an object; after OnLaunch the sheet is enabled again and GetQuenlor gives
    // null.
    sheet.runProgress = [&](CRun& launched, wxWindow* owner) {
        EXPECT_EQ(owner, &sheet);
        EXPECT_FALSE(sheet.IsEnabled());
        EXPECT_EQ(launched.runSheet, &sheet);
        EXPECT_NE(launched.GetQuenlor(), nullptr);
        // Stands for an output left behind by the run. With it in the list, the status bar reports
        // existing outputs up to date once the launch returns.
        auto* theme = new CTheme;
        theme->LayerType = 14;
        launched.themes.push_back(theme);
        ++launches;
        return true;
    };
    ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
    sheet.OnLaunch();
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(sheet.IsEnabled());
    EXPECT_EQ(run.GetQuenlor(), nullptr);
    EXPECT_EQ(sheet.statusBar->GetStatusText(2), "Existing outputs up to date");

    // Nothing has changed since the first launch, so the sheet answers with a message and does not
    // call runProgress; the count stays at 1.
    sheet.OnLaunch();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"All outputs up to date."});

    // Selecting one more output makes the run launchable again. The event must follow SetValue by
    // hand, and the second launch also carries the new selection into the run.
    sheet.outputsPage->boxes[OutIntensity]->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, sheet.outputsPage->boxes[OutIntensity]->GetId());
    click.SetEventObject(sheet.outputsPage->boxes[OutIntensity]);
    click.SetInt(1);
    sheet.outputsPage->boxes[OutIntensity]->ProcessWindowEvent(click);
    sheet.OnLaunch();
    EXPECT_EQ(launches, 2);
    EXPECT_TRUE(run.outputs.intensity);
}

TEST_F(RunSheetWindowTest, FuelMoistureDialogRefusesALetterOnce) {
    CFuelMoisturesDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Set Default Fuel Moistures");
    EXPECT_EQ(dialog.fields[0]->GetText(), "6");
    EXPECT_EQ(dialog.fields[5]->GetText(), "90");
    // ShowModal blocks, so the user's actions are queued beforehand and run inside its event loop.
    // The captured references stay valid because ShowModal returns before the locals go away.
    dialog.CallAfter([&] {
        dialog.fields[1]->edit->SetValue("x");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.ProcessWindowEvent(ok);
        // The refused OK must leave the dialog open; the second OK, with a number in the field, is
        // the one that ends ShowModal.
        EXPECT_TRUE(dialog.IsModal());
        dialog.fields[1]->edit->SetValue("1");
        dialog.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter an integer."});
    // Only the second value has changed, from 7 to 1. The fields are not in column order:
    // fields[5] shows the 90 that stands fifth here, at index 4.
    EXPECT_EQ(dialog.rules.Columns(), (FuelMoistureColumns{6, 1, 8, 60, 90, 16}));
}

TEST_F(RunSheetWindowTest, ZephyrionDialogShowsTheGridSize) {
    CQuenlor2WorkArea area;
    area.North = 2000;
    area.East = 3000;
    run.analysisArea = &area;
    run.inputs.diurnal = true;
    CZephyrionDialog dialog(nullptr, &run);
    EXPECT_EQ(dialog.GetTitle(), "Zephyrion Options");
    // The counts round up, so that the grid covers the whole area, and the cell count is their
    // product: 23 x 34 = 782. With cells of 90, for instance, 2000 / 90 = 22.2 gives 23 rows and
    // 3000 / 90 = 33.3 gives 34 columns.
    EXPECT_EQ(dialog.rowsEdit->GetValue(), "23");
    EXPECT_EQ(dialog.columnsEdit->GetValue(), "34");
    EXPECT_EQ(dialog.cellsEdit->GetValue(), "782");
    // Without a projection the diurnal simulation is off and cannot be chosen.
    EXPECT_FALSE(dialog.diurnalCheck->IsEnabled());
    EXPECT_FALSE(dialog.diurnalCheck->GetValue());
    dialog.CallAfter([&] {
        dialog.resolution->edit->SetValue("100");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(run.inputs.griddedWindResolution, 100);
    EXPECT_FALSE(run.inputs.diurnal);
    // The area is a local and run is a fixture member that outlives it, so the pointer must not
    // stay behind.
    run.analysisArea = nullptr;
}

TEST_F(RunSheetWindowTest, VantrelZephyrionDialogOkAndCancel) {
    CQuenlor2WorkArea area;
    area.North = 2000;
    area.East = 3000;
    run.analysisArea = &area;
    run.inputs.diurnal = true;
    run.inputs.griddedWindResolution = 100;
    {
        CVantrelZephyrionDialog dialog(nullptr, &run);
        EXPECT_EQ(dialog.GetTitle(), "Vantrel Zephyrion Options");
        EXPECT_EQ(dialog.GetId(), 288);
        // Here the division is exact: 2000 / 100 = 20 rows and 3000 / 100 = 30 columns, 600 cells,
        // with no extra row or column added.
        EXPECT_EQ(dialog.rowsEdit->GetValue(), "20");
        EXPECT_EQ(dialog.columnsEdit->GetValue(), "30");
        EXPECT_EQ(dialog.cellsEdit->GetValue(), "600");
        EXPECT_EQ(dialog.noteEdit->GetValue().utf8_string(), ZephyrionWarningText);
        EXPECT_FALSE(dialog.diurnalCheck->IsEnabled()); // no projection
        EXPECT_FALSE(dialog.diurnalCheck->GetValue());
        // Cancel writes nothing.
        dialog.CallAfter([&] {
            dialog.resolution->edit->SetValue("90");
            // Called directly to refresh the counts for the typed 90, which come to 23 x 34 = 782.
            // This touches the dialog's boxes only; the run still holds 100 afterwards.
            dialog.UpdateGridSize();
            EXPECT_EQ(dialog.cellsEdit->GetValue(), "782");
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(run.inputs.griddedWindResolution, 100);
        // The box was shown unchecked for want of a projection, but showing it that way does not
        // alter the run. Only OK does.
        EXPECT_TRUE(run.inputs.diurnal);
    }
    CVantrelZephyrionDialog dialog(nullptr, &run);
    dialog.CallAfter([&] {
        dialog.resolution->edit->SetValue("90");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(run.inputs.griddedWindResolution, 90);
    EXPECT_FALSE(run.inputs.diurnal); // OK writes 0 without a projection
    run.analysisArea = nullptr;
}

TEST_F(RunSheetWindowTest, OkKeepsTheSheetOnARefusedValue) {
    CRunSheet sheet("Run : New Run", nullptr);
    sheet.SetRun(&run);
    sheet.CallAfter([&] {
        // The azimuth runs from 0 to 359, so 360 is refused and not taken as 0.
        sheet.inputsPage->azimuth->edit->SetValue("360");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        sheet.ProcessWindowEvent(ok);
        EXPECT_TRUE(sheet.IsModal());
        sheet.inputsPage->azimuth->edit->SetValue("270");
        sheet.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(sheet.ShowModal(), wxID_OK);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter an integer between 0 and 359."});
    EXPECT_EQ(run.inputs.windDirection, 270);
    EXPECT_EQ(run.mtt.windDirectionCopy, 270.0); // the azimuth reaches the copies in fixed-direction mode
}

// A value typed on the travel-time or treatment page and OK pressed at once, with no Apply or page
// change, is the run's when the sheet opens again. One out of its range keeps the sheet open with its
// message and the run as it was.
TEST_F(RunSheetWindowTest, OkTakesWhatWasTypedOnTheTravelTimeAndTreatmentPages) {
    struct Row {
        RunSheetPage page;
        // Finds the field under test. It takes the sheet because every sheet builds its own pages,
        // and it may be called only after SelectPage has built the page. The page keeps ownership
        // of the SpinEdit.
        SpinEdit* (*box)(CRunSheet& sheet);
        // Reads the setting back from the run as a double, so that the whole-number iterations can
        // share the table with the decimal settings.
        double (*stored)(const CRun& run);
        const char* typed;
        double taken;
        // A value just past one limit: 10001 against 10000, 0 against 1, 6 against 5.
        const char* refused;
        const char* message;
    };
    const Row rows[] = {
        {RunSheetPage::Mtt, [](CRunSheet& s) { return s.mttPage->simulationTime.get(); },
         [](const CRun& r) { return r.mtt.simulationTime; }, "120", 120, "10001",
         "Please enter a number between 0 and 10000."},
        {RunSheetPage::Mtt, [](CRunSheet& s) { return s.mttPage->resolution.get(); },
         [](const CRun& r) { return r.mtt.resolution; }, "45.5", 45.5, "0",
         "Please enter a number between 1 and 10000."},
        {RunSheetPage::Treatment, [](CRunSheet& s) { return s.treatPage->dimension.get(); },
         [](const CRun& r) { return r.treat.treatmentDimension; }, "250", 250, "10001",
         "Please enter a number between 1 and 10000."},
        {RunSheetPage::Treatment, [](CRunSheet& s) { return s.treatPage->iterations.get(); },
         [](const CRun& r) { return static_cast<double>(r.treat.iterations); }, "3", 3, "6",
         "Please enter an integer between 1 and 5."},
    };
    // Queues an edit followed by a button press, to run once ShowModal starts its loop. The edit
    // is captured by value because pressOn has returned by then; the sheet is captured by
    // reference and must live until ShowModal ends.
    const auto pressOn = [](CRunSheet& sheet, int button, std::function<void()> before) {
        sheet.CallAfter([&sheet, button, before] {
            before();
            wxCommandEvent press(wxEVT_BUTTON, button);
            sheet.ProcessWindowEvent(press);
        });
    };
    // The run is shared by all rows, so each row starts with the values the earlier ones stored.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        ui->Clear();
        {
            // This sheet is gone before the next one opens, so the text the second sheet shows can
            // have come only from the run.
            CRunSheet sheet("Run : New Run", nullptr);
            sheet.SetRun(&run);
            ASSERT_TRUE(sheet.SelectPage(row.page));
            pressOn(sheet, wxID_OK, [&] { row.box(sheet)->edit->SetValue(row.typed); });
            ASSERT_EQ(sheet.ShowModal(), wxID_OK);
        }
        EXPECT_EQ(row.stored(run), row.taken);
        EXPECT_EQ(ui->Messages(), std::vector<std::string>());

        CRunSheet sheet("Run : New Run", nullptr);
        sheet.SetRun(&run);
        ASSERT_TRUE(sheet.SelectPage(row.page));
        EXPECT_EQ(row.box(sheet)->GetText(), row.typed);
        bool keptOpen = false;
        pressOn(sheet, wxID_OK, [&] { row.box(sheet)->edit->SetValue(row.refused); });
        // Queued calls run in order, so this one sees the sheet after the refused OK. It records
        // whether the sheet is still open and then cancels, without which ShowModal would not
        // return.
        sheet.CallAfter([&] {
            keptOpen = sheet.IsModal();
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            sheet.ProcessWindowEvent(cancel);
        });
        EXPECT_EQ(sheet.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{row.message});
        // Neither the refused OK nor the cancel changed the accepted value.
        EXPECT_EQ(row.stored(run), row.taken);
    }
}

TEST_F(RunSheetWindowTest, VantrelSheetPagesButtonsAndOk) {
    run.isVantrelRun = true;
    run.vantrel.outArrival = 1;
    CVantrelRunSheet sheet(" Vantrel Run : New Run", nullptr);
    sheet.SetRun(&run);
    EXPECT_EQ(sheet.GetTitle(), " Vantrel Run : New Run");
    ASSERT_EQ(sheet.notebook->GetPageCount(), 4u);
    EXPECT_EQ(sheet.notebook->GetPageText(1), "Weather Stream and Burn Periods");
    EXPECT_TRUE(sheet.inputsPage->IsCreated());
    EXPECT_FALSE(sheet.outputsPage->IsCreated());
    EXPECT_EQ(sheet.launchButton->GetLabel(), "Launch Vantrel");
    // Unlike the basic sheet, this one shows Launch on its first page, though disabled until the
    // run is ready.
    EXPECT_TRUE(sheet.launchButton->IsShown());
    EXPECT_FALSE(sheet.launchButton->IsEnabled()); // no ignition, no burn period
    EXPECT_EQ(sheet.statusBar->GetStatusText(0), "Need a Weather Stream file");
    // This is the arrival output set above. The flame length that the fixture selects among the
    // basic outputs is not counted, or there would be 2.
    EXPECT_EQ(sheet.statusBar->GetStatusText(1), "1 outputs selected");

    // Wind options enable their own controls only.
    CVantrelFbInputsPage* page = sheet.inputsPage;
    EXPECT_EQ(page->fmsPath->GetValue().utf8_string(), fms);
    page->generatedRadio->SetValue(true);
    // Each wind choice must enable its own controls and disable those of the choice before it, so
    // the test moves from generated winds to the atm option and checks both sides.
    Send(page->generatedRadio, wxEVT_RADIOBUTTON, 1334);
    EXPECT_TRUE(page->zephyrionButton->IsEnabled());
    EXPECT_FALSE(page->atmButton->IsEnabled());
    page->atmRadio->SetValue(true);
    Send(page->atmRadio, wxEVT_RADIOBUTTON, 1029);
    EXPECT_FALSE(page->zephyrionButton->IsEnabled());
    EXPECT_TRUE(page->atmButton->IsEnabled());
    EXPECT_TRUE(page->atmPath->IsEnabled());
    EXPECT_FALSE(page->fmdButton->IsEnabled());
    page->customFuelsCheck->SetValue(true);
    // The fuel file button follows this check box and not the wind choice. The 1 passed along
    // makes the event report the box as checked.
    Send(page->customFuelsCheck, wxEVT_CHECKBOX, 1045, 1);
    EXPECT_TRUE(page->fmdButton->IsEnabled());
    EXPECT_TRUE(sheet.applyButton->IsEnabled());
    page->nameEdit->SetValue("Ridge fire");

    // Leaving the page stores it; the outputs page is built from the run.
    ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::Outputs));
    EXPECT_EQ(run.name, "Ridge fire");
    // The value stored for the atm option chosen above.
    EXPECT_EQ(run.inputs.windMode, 5);
    ASSERT_TRUE(sheet.outputsPage->IsCreated());
    EXPECT_TRUE(sheet.outputsPage->boxes[VOutArrival]->GetValue());
    wxCheckBox* spread = sheet.outputsPage->boxes[VOutSpreadVectors];
    EXPECT_EQ(spread->GetId(), 1055);
    spread->SetValue(true);
    // Spread vectors bring two other outputs with them: the page's handler ticks VOutRos and
    // VOutSpreadDirection as well, and OK then stores all three as 1.
    Send(spread, wxEVT_CHECKBOX, 1055, 1);
    EXPECT_TRUE(sheet.outputsPage->boxes[VOutRos]->GetValue());
    EXPECT_TRUE(sheet.outputsPage->boxes[VOutSpreadDirection]->GetValue());

    // OK stores the outputs page and ends the sheet.
    sheet.CallAfter([&] {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        sheet.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(sheet.ShowModal(), wxID_OK);
    EXPECT_EQ(run.vantrel.outSpreadVectors, 1);
    EXPECT_EQ(run.vantrel.outRos, 1);
    EXPECT_EQ(run.vantrel.outSpreadDirection, 1);
}
