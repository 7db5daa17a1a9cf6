// A project with a run launched through the real engine, saved and reopened.
#include "DocFixtures.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"
#include "tests/support/TestFiles.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using testfiles::ReadFile;
using testfiles::ZipMembers;

} // namespace

// Launches a run on sample data, saves the project, loads it into a second document and compares
// the two. It then saves the second document and compares the files, which also covers whatever
// the single checks leave out.
TEST(ProjectRoundTrip, ARunOfTheRealEngineComesBackWhole) {
    InstallRunDocumentLink();
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // The temporary folder for themes is a setting of the whole process, so the old value is kept
    // and put back at the end.
    const std::string previousTemp = GetThemeTempFolder();
    SetThemeTempFolder(folder.Path());
    std::string error;
    ASSERT_TRUE(sample::WriteSamples(folder.Path(), 5, error)) << error;

    CQNL4Doc doc;
    ASSERT_EQ(doc.LoadLandscape(folder.File("sample.lcp")), 0);
    CRun* run = OnNewRun(doc, NewRunKind::Basic);
    ASSERT_NE(run, nullptr);
    run->name = "Engine run";
    run->inputs.fuelMoistureFile = folder.File("sample.fms");
    run->inputs.windSpeed = 10;
    run->inputs.windDirection = 270;
    run->outputs.processors = 2;
    run->outputs.crownFireMethod = 0;
    run->outputs.flameLength = run->outputs.spreadRate = run->outputs.maxSpreadDir = true;
    run->outputs.ellipseB = run->outputs.ellipseC = run->outputs.spreadVectors = true;
    // The second argument decides how progress is shown. Here it polls every 20 ms without a
    // window and hands back the launch result, where 1 means success.
    const int launched = LaunchBasicRun(*run, [](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(20);
        return RunWithoutDialog(data);
    });
    ASSERT_EQ(launched, 1) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    ASSERT_FALSE(run->themes.empty());
    ASSERT_TRUE(run->spreadVectorTheme);
    ASSERT_FALSE(run->runLogs.empty());
    // A log without text is the edge case of saving. It is added last, so it must come back as the
    // last log with length 0.
    run->runLogs.push_back(std::make_unique<platform::MemFile>("Empty Log"));

    const std::string project = folder.File("engine.qnl");
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, project, nullptr));
    ASSERT_EQ(back.AnalysisAreas.size(), 1u);
    ASSERT_EQ(back.AnalysisAreas[0]->Runs.size(), 1u);
    const CRun& read = *back.AnalysisAreas[0]->Runs[0];
    // The sizes are asserted first because the loop below indexes both runs with the same counter.
    ASSERT_EQ(read.themes.size(), run->themes.size());
    for (size_t i = 0; i < read.themes.size(); ++i) {
        EXPECT_EQ(read.themes[i]->Name, run->themes[i]->Name);
        EXPECT_EQ(read.themes[i]->LayerType, run->themes[i]->LayerType);
        // Compares one cell exactly, so grid values may not be rounded on their way through the
        // project.
        EXPECT_EQ(read.themes[i]->GetCellValue(50, 60), run->themes[i]->GetCellValue(50, 60));
        EXPECT_EQ(read.legends[i]->GetClassCount(), run->legends[i]->GetClassCount());
    }
    ASSERT_TRUE(read.spreadVectorTheme);
    EXPECT_EQ(read.spreadVectorTheme->ValidCount, run->spreadVectorTheme->ValidCount);
    ASSERT_EQ(read.runLogs.size(), run->runLogs.size());
    EXPECT_EQ(read.runLogs[0]->GetText(), run->runLogs[0]->GetText());
    EXPECT_EQ(read.runLogs.back()->GetLength(), 0u);
    // The overlays of the run have to be entered in the draw order again on loading, neither lost
    // nor doubled.
    EXPECT_EQ(back.DrawOrder.size(), doc.DrawOrder.size());
    EXPECT_EQ(back.WindVectorLegends.size(), doc.WindVectorLegends.size());

    const std::string again = folder.File("again.qnl");
    ASSERT_TRUE(SaveProject(back, again, nullptr));
    // Saving what was loaded must give the same bytes. This catches fields that loading drops or
    // changes, and it also means that the project text cannot depend on its own file name.
    EXPECT_EQ(ReadFile(again), ReadFile(project));
    EXPECT_EQ(ZipMembers(ProjectZipPath(again)), ZipMembers(ProjectZipPath(project)));
    SetThemeTempFolder(previousTemp);
}
