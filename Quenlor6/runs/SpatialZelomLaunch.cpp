// The fire-effects launch on the worker thread and its outputs.
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunCollect.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runs/SpatialZelomEngine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <cstdio>
#include <memory>

using platform::Format;

namespace {

const char* const FailedStatus = "Unable to run SpatialZelom";

} // namespace

// Takes ownership and deletes the previous engine first. LaunchSpatialZelom keeps a plain pointer
// to the engine while it runs, so the engine must not be replaced during a launch.
void CRun::NewSpatialZelom(std::unique_ptr<SpatialZelomEngine> engine) {
    DeleteSpatialZelom();
    zelomEngine = Owned<SpatialZelomEngine>(engine.release());
}

void CRun::DeleteSpatialZelom() {
    zelomEngine.reset();
}

// Writes the inputs file, has the engine load it, runs the engine on this thread and then collects
// the outputs. A failing step ends the launch through FailEngineLaunch, with the inputs file
// already removed.
int CRun::LaunchSpatialZelom() {
    SpatialZelomEngine* engine = GetSpatialZelom();
    // Taken before the inputs file is written, so the logged run time includes writing and loading
    // it.
    runStartClock = static_cast<int>(ProcessClockMs());
    // Each launch reserves a name of its own, so two runs never share an inputs file.
    const std::string folder = GetTemporaryFolder();
    platform::CreateFolders(folder);
    const std::string path = platform::ReserveUniqueFile(folder, "Quenlor6_inputs_", ".txt");
    // WriteInputsFile closes the stream and answers false for a null one, so a failed fopen needs
    // no test of its own. Binary mode keeps the CRLF line ends as composed.
    if (path.empty() || !zelom.WriteInputsFile(std::fopen(path.c_str(), "wb"))) {
        if (!path.empty())
            platform::RemoveFile(path);
        return FailEngineLaunch("Error building Spatial Zelom inputs file.", FailedStatus);
    }
    // Only 1 means success, so a missing engine counts as 0 and takes the failure path with an
    // empty message.
    int result = engine ? engine->LoadInputsFile(path.c_str()) : 0;
    if (result != 1) {
        platform::RemoveFile(path);
        return FailEngineLaunch(engine ? engine->GetErrorMessage(result) : "", FailedStatus);
    }
    result = engine->RunSpatialZelom();
    runEndClock = static_cast<int>(ProcessClockMs());
    // The log composes the same text again; this launch's file goes now.
    platform::RemoveFile(path);
    if (result != 1)
        return FailEngineLaunch(engine->GetErrorMessage(result), FailedStatus);
    return CompleteEngineLaunch([&] { CollectSpatialZelomOutputs(engine); });
}

int CRun::CollectSpatialZelomOutputs(SpatialZelomEngine* engine) {
    UPDialogThreadData unattended;
    // Without a progress dialog a local object takes the messages, so the code below needs no null
    // tests.
    UPDialogThreadData* data = progressData ? progressData : &unattended;
    RunDocumentLink* link = GetRunDocumentLink();
    if (engine) {
        const double south = engine->GetSouth(), west = engine->GetWest(), cell = engine->GetResolution();
        const int rows = engine->GetNumberRows(), columns = engine->GetNumberCols();
        // Several outputs share a layer type, so none replaces another.
        for (int code : zelom.selectedOutputs) {
            const float* grid = engine->GetOutputLayer(code);
            // An output the engine has no grid for is skipped, and the remaining ones are still
            // made into themes.
            if (!grid || rows <= 0 || columns <= 0)
                continue;
            auto theme = std::make_unique<CTheme>();
            theme->CreateFromFloatGrid(SpatialZelomInputs::GetOutputDisplayName(code), south, west, cell,
                                       cell, rows, columns, -9999.0f, grid, 0,
                                       SpatialZelomInputs::GetOutputThemeType(code));
            data->SendStatus(Format("Creating Legend for %s", theme->Name.c_str()));
            // The list changes are handed to the UI thread. The function refers to locals of this
            // loop turn, so it has to finish before the turn ends. The theme is released only
            // inside it, so if it were not run, the unique_ptr would still delete the theme.
            data->OnUiThread([&] {
                CTheme* made = theme.release();
                themes.push_back(made);
                if (link && analysisArea)
                    link->AddThemeRect(*analysisArea, made);
                legends.push_back(NewThemeLegend(made, grid));
            });
        }
        // Pairs each choice with the engine method that writes its table, so one loop serves both.
        const struct {
            bool chosen;
            const char* name;
            int (SpatialZelomEngine::*write)(const char*);
        } tables[] = {{zelom.writeStatisticsCsv, "Statistics CSV", &SpatialZelomEngine::WriteStatisticsCSV},
                      {zelom.writeWarningsLog, "Warnings Log", &SpatialZelomEngine::WriteWarningsLogFile}};
        for (const auto& table : tables) {
            if (!table.chosen)
                continue;
            const std::string folder = GetTemporaryFolder();
            platform::CreateFolders(folder);
            const std::string file = platform::ReserveUniqueFile(folder, "tmp", ".tmp");
            if (file.empty())
                continue;
            auto memory = std::make_unique<platform::MemFile>(table.name, 1048576);
            // The engine writes only to a file, so its text is read back into memory. If writing
            // fails, the log is passed on without text.
            if ((engine->*table.write)(file.c_str()) == 1)
                memory->Write(ReadWholeFile(file));
            platform::RemoveFile(file);
            // A cancelled run keeps its grids, not its tables.
            KeepRunLog(*data, runLogs, std::move(memory));
        }
    }

    // This log is composed even when there is no engine.
    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    std::string text = Format("#Run Log for SpatialZelom run: %s\r\n", name.c_str());
    text += Format("#Run Completed: %s\r\n", RunLogTimeText().c_str());
    // The clocks are in milliseconds: a difference of 12340 is logged as 12.34.
    text += Format("#Run Time (Seconds): %.2f\r\n\r\n", (runEndClock - runStartClock) / 1000.0);
    // The same inputs the engine was given, composed again from the unchanged settings.
    text += zelom.InputsFileText();
    // Only the heading goes in here; the table itself is a separate log.
    if (zelom.writeStatisticsCsv)
        text += "\r\n#STATS_CSV:\r\n";
    if (zelom.writeWarningsLog)
        text += "\r\n#WARNINGS_LOG:\r\n";
    log->Write(text);
    KeepRunLog(*data, runLogs, std::move(log));
    return 1;
}
