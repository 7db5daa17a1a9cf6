// The outputs page's rules: moisture outputs, launch check, Select All, edits that leave their
// ranges, and what Apply writes.

#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "RunSetupTestSupport.h"

#include <gtest/gtest.h>

namespace {

class OutputsPageTest : public RunSetupTest {
protected:
    // The 8 is the machine's processor count, which serves as the upper limit for the processors
    // edit.
    RunOutputsPageRules page{8};
    // Called after a test has filled in the run, because InitPage copies the run's outputs to the
    // page's boxes and edits.
    void Open() {
        page.SetRun(&run);
        page.InitPage();
    }
};

} // namespace

TEST_F(OutputsPageTest, FixedMoisturesDisableTheMoistureOutputs) {
    run.inputs.noConditioning = true;
    // A method is chosen so that the failed check below can be due just to the lack of a selected
    // output.
    run.outputs.crownFireMethod = 0;
    run.outputs.solarRadiation = run.outputs.fuelMoisture1 = true;
    Open();
    EXPECT_FALSE(page.moistureOutputsEnabled);
    EXPECT_EQ(page.boxes[OutSolarRadiation], 0);
    EXPECT_EQ(page.boxes[OutFuelMoisture1], 0);
    EXPECT_FALSE(page.CheckOutputs());
    page.SelectAll();
    // Relies on the moisture outputs having consecutive box numbers from solar radiation to the
    // 1000 one.
    for (int box = OutSolarRadiation; box <= OutFuelMoisture1000; ++box)
        EXPECT_EQ(page.boxes[box], 0) << box;
    // There are 18 boxes, and 5 of them are moisture outputs, which leaves 13.
    EXPECT_EQ(page.CountSelected(), 13);
    EXPECT_TRUE(page.CheckOutputs());

    // The page is not opened again: SelectAll looks at the run's setting at the time of the call.
    run.inputs.noConditioning = false;
    page.SelectAll();
    EXPECT_EQ(page.CountSelected(), 18);
    page.RemoveAll();
    EXPECT_EQ(page.CountSelected(), 0);
    EXPECT_FALSE(page.CheckOutputs());
}

TEST_F(OutputsPageTest, LaunchNeedsACrownFireMethod) {
    run.outputs.flameLength = true;
    Open();
    EXPECT_FALSE(page.CheckOutputs());
    // Set on the run after the page was opened, and the check still sees it. The first test passes
    // with method 0, so 0 counts as a choice too.
    run.outputs.crownFireMethod = 1;
    EXPECT_TRUE(page.CheckOutputs());
}

TEST_F(OutputsPageTest, EditsOutsideTheirRangesAreRefused) {
    run.outputs.spreadDirectionFromNorth = 45;
    run.outputs.processors = 4;
    Open();
    struct Case {
        const char* text;
        bool accepted;
    };
    // Blanks around a number are allowed, but trailing letters, decimals and empty text are not.
    // Both ends of the range, 0 and 359, are accepted.
    for (const Case& c :
         {Case{"360", false}, Case{"-1", false}, Case{"0", true}, Case{"359", true}, Case{" 12 ", true},
          Case{"12abc", false}, Case{"abc", false}, Case{"", false}, Case{"4.5", false}}) {
        SCOPED_TRACE(c.text);
        ui->Clear();
        std::string shown;
        EXPECT_EQ(page.OnDegreesKillFocus(c.text, shown), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(ui->Messages().empty());
        } else {
            EXPECT_EQ(ui->Messages(),
                      std::vector<std::string>{"Error: Valid degree range is from 0 through 359."});
            // The text to put back in the edit. It is still 45 after "0", "359" and " 12 " were
            // accepted, so accepting an edit here does not change what a later refusal restores.
            EXPECT_EQ(shown, "45");
        }
    }
    for (const Case& c : {Case{"9", false}, Case{"0", false}, Case{"1", true}, Case{"8", true},
                          Case{"2x", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        ui->Clear();
        std::string shown;
        EXPECT_EQ(page.OnProcessorsKillFocus(c.text, shown), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(ui->Messages(),
                      std::vector<std::string>{"Error: Number of processors must be from 1 through 8"});
            EXPECT_EQ(shown, "4");
        }
    }
}

// What Apply and OK take of the two edits: whole numbers in range, or nothing with the range message.
TEST_F(OutputsPageTest, TypedValuesAreTakenWholeOrNotAtAll) {
    run.outputs.spreadDirectionFromNorth = 45;
    run.outputs.processors = 4;
    Open();
    struct Case {
        const char* degrees;
        const char* processors;
        bool taken;
        const char* message;
    };
    // One bad edit rejects both: with "90x" and "2" the processors stay at 4 although 2 is valid.
    for (const Case& c :
         {Case{"90", "2", true, ""},
          Case{"90x", "2", false, "Error: Valid degree range is from 0 through 359."},
          Case{"90", "2 cores", false, "Error: Number of processors must be from 1 through 8"},
          Case{"360", "2", false, "Error: Valid degree range is from 0 through 359."}}) {
        SCOPED_TRACE(std::string(c.degrees) + " / " + c.processors);
        ui->Clear();
        // Reset for each row, because the first one changes both values to 90 and 2.
        page.degrees = 45;
        page.processors = 4;
        EXPECT_EQ(page.TakeTyped(c.degrees, c.processors), c.taken);
        EXPECT_EQ(page.degrees, c.taken ? 90 : 45);
        EXPECT_EQ(page.processors, c.taken ? 2 : 4);
        EXPECT_EQ(ui->Messages(), c.taken ? std::vector<std::string>() : std::vector<std::string>{c.message});
    }
}

TEST_F(OutputsPageTest, ProcessorsAreLimitedToTheMachine) {
    // More than the page's limit of 8, as when a run comes from a larger machine. Opening lowers
    // it without a message box.
    run.outputs.processors = 64;
    Open();
    EXPECT_EQ(page.processors, 8);
}

TEST_F(OutputsPageTest, SpreadVectorsSetTheirHelperFlagsOnce) {
    Open();
    page.OnBoxClicked(OutSpreadVectors, true);
    page.ApplyToRun();
    EXPECT_TRUE(run.outputs.spreadVectors);
    EXPECT_TRUE(run.outputs.maxSpreadDir && run.outputs.ellipseA && run.outputs.ellipseB &&
                run.outputs.ellipseC);
    // Unchecking the vectors switches off just their own flag. The four helper outputs stay on,
    // since the run does not record whether something else asked for them.
    page.OnBoxClicked(OutSpreadVectors, false);
    page.ApplyToRun();
    EXPECT_FALSE(run.outputs.spreadVectors);
    EXPECT_TRUE(run.outputs.maxSpreadDir && run.outputs.ellipseA && run.outputs.ellipseB &&
                run.outputs.ellipseC);
}

TEST_F(OutputsPageTest, ApplyWritesEveryBoxAndTheDirection) {
    Open();
    for (int box = 0; box < RunOutputBoxCount; ++box)
        page.OnBoxClicked(box, true);
    page.degrees = 270;
    page.OnDirectionClicked(true);
    // Set by hand so that the check below can show Apply marking the old results as out of date.
    run.basicOutputsCurrent = true;
    page.ApplyToRun();
    const CRunOutputs& o = run.outputs;
    EXPECT_TRUE(o.intensity && o.spreadRate && o.flameLength && o.heatArea && o.midflame && o.crownState &&
                o.crownFractionBurned && o.spreadVectors && o.maxSpotVectors && o.maxSpot && o.maxSpotDir &&
                o.maxSpotDx && o.horizRate && o.solarRadiation && o.fuelMoisture1 && o.fuelMoisture10 &&
                o.fuelMoisture100 && o.fuelMoisture1000);
    EXPECT_EQ(o.spreadDirectionFromNorth, 270);
    // Apply also keeps the direction here as a double, so the two fields have to change together.
    EXPECT_EQ(run.reservedDouble, 270.0);
    EXPECT_TRUE(o.fixedSpreadDirection);
    EXPECT_FALSE(run.basicOutputsCurrent);
    EXPECT_FALSE(page.IsModified());
}
