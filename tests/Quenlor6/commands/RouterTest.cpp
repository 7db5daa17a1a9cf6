/*
 * Checks the table that maps command ids to handlers, and the rules for which commands are
 * available, depend on the selection or report a failure. Availability is tested by installing
 * dialog hooks, by changing a program file on disk and by switching what the recording UI says the
 * desktop can do. Execution goes through a context that carries the document, the selected tree
 * item and the operation's name. The hooks, the tool folder and the registered handlers outlive a
 * single test, so the tests that change them set them back.
 */
#include "DocFixtures.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommandWiring.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace {

TEST(DocCommandRouter, ACommandWithoutItsWindowIsGreyedUntilTheOpenerIsInstalled) {
    DocDialogHooks& hooks = GetDocDialogHooks();
    // The hooks are shared by the whole process. They are copied here, emptied for the test and
    // put back at its end.
    const DocDialogHooks saved = hooks;
    hooks = DocDialogHooks();
    struct Case {
        int id;
        std::function<void()> install;
    };
    // Pairs each command with the step that installs its hook. The commands are not executed here,
    // so the hooks need no real behaviour; it is enough that they are set.
    const Case cases[] = {
        {doccmd::ViewLegend, [&] { hooks.ToggleLegendWindow = [](CQNL4Doc&) {}; }},
        {doccmd::View3D, [&] { hooks.Show3DWindow = [](CQNL4Doc&) {}; }},
        {doccmd::GridThemeProperties,
         [&] {
             hooks.EditLegend = [](CQNL4Doc&, CTheme&, CThemeLegendData&, CQuenlor2WorkArea&) {
                 return true;
             };
         }},
        {doccmd::ThemeStatistics,
         [&] {
             hooks.ShowStatistics = [](CQNL4Doc&, CTheme&, CThemeLegendData&, const CThemeRect&, int,
                                       const std::string&) {};
         }},
        {doccmd::PointAttributes, [&] { hooks.ShowPointAttributes = [](CQNL4Doc&, double, double) {}; }},
        {doccmd::EditLandscape, [&] { hooks.EditLandscape = [](CQNL4Doc&) {}; }},
        {doccmd::CreateRasterTheme,
         [&] {
             hooks.ChooseRasterField = [](CQNL4Doc&, CVectorTheme&) {
                 return std::optional<RasterThemeChoice>();
             };
         }},
        {doccmd::LandscapeProperties,
         [&] { hooks.BuildLandscape = [](CQNL4Doc&) { return std::optional<std::string>(); }; }},
        {doccmd::AreaProperties, [&] { hooks.ShowProjectProperties = [](CQNL4Doc&, CQuenlor2WorkArea*) {}; }},
        {doccmd::NewVantrelRun,
         [&] {
             hooks.ShowRunSheet = [](CRun&) {};
             // Answers yes for one kind of run only, so the other kind can be checked after the
             // loop.
             hooks.HasRunSheet = [](int kind) { return kind == 1; };
         }},
    };
    // The hooks are not emptied between cases. Each command must therefore still be greyed while
    // the hooks of all earlier cases are installed, which shows that it depends on its own hook.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(IsDocCommandAvailable(c.id));
        c.install();
        EXPECT_TRUE(IsDocCommandAvailable(c.id));
    }
    // A sheet for fire-growth runs only: the fire-effects run stays greyed.
    EXPECT_FALSE(IsDocCommandAvailable(doccmd::NewSpatialZelomRun));
    // Commands this part serves itself are always there.
    EXPECT_TRUE(IsDocCommandAvailable(doccmd::ZoomIn));
    hooks = saved;
}

TEST(DocCommandRouter, ProgramsAndTheDesktopDecideTheirCommands) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    SetDownloadToolFolder(folder.Path());
    // The weather tool must be there and runnable.
    EXPECT_FALSE(IsDocCommandAvailable(doccmd::Skyfetch));
    const std::string tool = folder.File("Skyfetch");
    // The temporary stream closes the file at the end of the statement. A file created this way
    // has no execute permission, so it exists but cannot be run yet.
    std::ofstream(tool) << "#!/bin/sh\n";
    EXPECT_FALSE(IsDocCommandAvailable(doccmd::Skyfetch));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(IsDocCommandAvailable(doccmd::Skyfetch));
    EXPECT_EQ(SkyfetchProgramPath(), tool);
    // A start that fails says so.
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    // Makes the start of the program fail. The one message must name the full path of the tool.
    ui->startResult = false;
    OnLaunchSkyfetch(doc);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find(tool), std::string::npos);
    SetDownloadToolFolder("");

    // A run text's "Open" needs a desktop that opens documents; a failed open says so.
    ui->canOpenDocuments = false;
    EXPECT_FALSE(IsDocCommandAvailable(doccmd::OpenText));
    ui->canOpenDocuments = true;
    EXPECT_TRUE(IsDocCommandAvailable(doccmd::OpenText));
    ui->Clear();
    ui->shellResult = false;
    EXPECT_FALSE(platform::ShellOpenOrSay("/tmp/run.txt"));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find("/tmp/run.txt"), std::string::npos);
    ui->shellResult = true;
    EXPECT_TRUE(platform::ShellOpenOrSay("/tmp/run.txt"));
    // The count stays at 1 because an open that succeeds adds no message.
    EXPECT_EQ(ui->Messages().size(), 1u);
}

TEST(DocCommandRouter, TreeCommandsActOnlyOnTheirKind) {
    platform::ScopedRecordingUi ui;
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    int a = 0, b = 0;
    // Only the two addresses matter to the draw order. They point at plain ints, so nothing this
    // test calls may read a theme through them.
    auto* first = reinterpret_cast<CVectorTheme*>(&a);
    auto* second = reinterpret_cast<CVectorTheme*>(&b);
    AddVectorThemeToDisplay(doc, first);
    AddVectorThemeToDisplay(doc, second);

    // "Bring to Top" through an accelerator while a contour item is selected: nothing.
    CTreeItem contourItem{treekind::ContourTheme};
    DocCommandContext context(doc);
    context.Caret = &contourItem;
    // The return value says that the command has a handler and not that it changed something: it
    // is true here although the draw order stays as it was.
    EXPECT_TRUE(ExecuteDocCommand(doccmd::VectorBringToTop, context));
    EXPECT_EQ(doc.DrawOrder[0]->VectorTheme, first);
    EXPECT_FALSE(host.modified);
    // With nothing selected the command is still served and still changes nothing.
    context.Caret = nullptr;
    EXPECT_TRUE(ExecuteDocCommand(doccmd::VectorBringToTop, context));
    EXPECT_FALSE(host.modified);

    CTreeItem vectorItem{treekind::VectorTheme};
    vectorItem.VectorTheme = second;
    context.Caret = &vectorItem;
    EXPECT_TRUE(ExecuteDocCommand(doccmd::VectorBringToTop, context));
    // The second theme was added last and now stands at index 0, so the front of the draw order is
    // the top.
    EXPECT_EQ(doc.DrawOrder[0]->VectorTheme, second);
    EXPECT_TRUE(host.modified);
}

TEST(DocCommandRouter, ContourToggleRefreshesWhateverIsSelected) {
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    CTreeItem area{treekind::Area};
    DocCommandContext context(doc);
    context.Caret = &area;
    // An area is selected and there is no contour to switch, yet the views are refreshed and the
    // document is marked as modified.
    EXPECT_TRUE(ExecuteDocCommand(doccmd::ToggleContour, context));
    EXPECT_EQ(host.hints, std::vector<int>{0});
    EXPECT_TRUE(host.modified);

    CContourTheme contour;
    contour.Visible = 1;
    CTreeItem item{treekind::ContourTheme};
    item.ContourTheme = &contour;
    context.Caret = &item;
    ExecuteDocCommand(doccmd::ToggleContour, context);
    // With a contour selected the same command also flips its flag, here from 1 to 0.
    EXPECT_EQ(contour.Visible, 0);
}

TEST(DocCommandRouter, RegisteredHandlersAndZoomFactors) {
    CQNL4Doc doc;
    DocCommandContext context(doc);
    // Relies on no earlier code in the process having registered a handler for this id.
    EXPECT_FALSE(IsDocCommandServed(doccmd::SaveAndArchive));
    EXPECT_FALSE(ExecuteDocCommand(doccmd::SaveAndArchive, context));
    int calls = 0;
    RegisterDocCommand(doccmd::SaveAndArchive, [&calls](DocCommandContext&) { ++calls; });
    EXPECT_TRUE(IsDocCommandServed(doccmd::SaveAndArchive));
    EXPECT_TRUE(ExecuteDocCommand(doccmd::SaveAndArchive, context));
    EXPECT_EQ(calls, 1);
    // The handler captures a local counter by reference and must be gone from the table before the
    // test returns.
    UnregisterDocCommand(doccmd::SaveAndArchive);
    EXPECT_FALSE(IsDocCommandServed(doccmd::SaveAndArchive));

    ExecuteDocCommand(doccmd::ZoomFactor40, context);
    // The number in the command's name is a percentage added to one: 1 + 40 / 100 = 1.4.
    EXPECT_EQ(doc.ZoomFactor, 1.4);
    EXPECT_TRUE(IsSelectionDrivenCommand(doccmd::DeleteRun));
    EXPECT_FALSE(IsSelectionDrivenCommand(doccmd::AreaProperties));
    EXPECT_FALSE(IsSelectionDrivenCommand(doccmd::Contour));
}

TEST(DocCommandRouter, AHandlerThatThrowsEndsWithAMessageNamingTheOperation) {
    platform::ScopedRecordingUi ui;
    CQNL4Doc doc;
    DocCommandContext context(doc);
    context.Operation = "New Grid Theme...";
    // Two kinds of exception are tried. Lack of memory gets a fixed text, while another standard
    // exception is quoted with its own.
    RegisterDocCommand(doccmd::SaveAndArchive, [](DocCommandContext&) { throw std::bad_alloc(); });
    // The exception does not leave the call, and the command still counts as executed.
    EXPECT_TRUE(ExecuteDocCommand(doccmd::SaveAndArchive, context));
    // Registering an id again replaces its handler, as the second message below shows.
    RegisterDocCommand(doccmd::SaveAndArchive,
                       [](DocCommandContext&) { throw std::runtime_error("the grid is too large"); });
    // Without an operation name the message falls back to "Command" and the numeric id.
    context.Operation.clear();
    EXPECT_TRUE(ExecuteDocCommand(doccmd::SaveAndArchive, context));
    UnregisterDocCommand(doccmd::SaveAndArchive);
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[0], DocCommandFailureText("New Grid Theme...", "Not enough memory."));
    EXPECT_EQ(ui->Messages()[1], DocCommandFailureText("Command " + std::to_string(doccmd::SaveAndArchive),
                                                       "the grid is too large"));
}

} // namespace
