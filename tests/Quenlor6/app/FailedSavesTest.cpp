// Every save that cannot write says which file and why: the system's reason, whether the folder
// is read-only or is not a folder at all. Root writes into read-only folders, so for the saves of
// a read-only folder the test's thread gives up its override of file permissions while it saves.

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/landtools/LcpRulesFile.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/settings/GridLayouts.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/weather/AtmEditRules.h"
#include "Quenlor6/weather/TextEditorRules.h"
#include "Quenlor6/weather/WxsEditRules.h"
#include "platform/core/MemFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "tests/Quenlor6/document/DocFixtures.h"
#include "tests/support/PermissionsObeyed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::PermissionsObeyed;

// One row of the table both tests walk, so a kind of save added to Savers() is checked against bad
// target folders and against a broken record of saves alike.
struct Saver {
    const char* name;
    // The first test also picks savers by this name: the endings .asc and .tif and the whole name
    // o.shp get the exact-sentence check, so renaming one changes what is checked.
    const char* file; // the file name the save writes in the folder
    // Saves into path; gives the texts the user is told (messages, or the returned failure text).
    std::function<std::vector<std::string>(const std::string& path)> save;
};

// Members are built in the order declared and destroyed in reverse, so the recording ui is there
// before doc is made and still there while doc is torn down.
class FailedSaves : public ::testing::Test {
protected:
    // Everything here is written while the scratch folder is writable and the record of saves is
    // whole; a fatal failure here keeps the test body from running.
    void SetUp() override {
        landscape = WriteLcpIn(folder, {.rows = 4, .columns = 6}, FuelStripesOnRise);
        ASSERT_EQ(doc.LoadLandscape(landscape), 0);
        // The two theme savers call through ActiveArea without a check of their own.
        ASSERT_NE(doc.ActiveArea, nullptr);
        // The archive saver packs this file, so it has to be on disk before any folder or record
        // is broken.
        project = folder.File("project.qnl");
        ASSERT_TRUE(SaveProject(doc, project, nullptr));
    }

    // Builds the table afresh on each call. The callables hold this and share doc and ui, so they
    // must not outlive the fixture, and each sets up whatever its save needs because it runs once
    // per place or case.
    std::vector<Saver> Savers() {
        // Reads back all that the ui has recorded, not just the last save's share, which is why
        // the tests clear the ui before each saver.
        auto messages = [this] { return ui->Messages(); };
        // Wraps a returned failure text so that it is judged like a recorded message. A save that
        // wrongly succeeded with an empty text would still count as one text, but then fail the
        // search for the path.
        auto one = [](const std::string& text) { return std::vector<std::string>{text}; };
        return {
            {"project", "p.qnl",
             [=, this](const std::string& path) {
                 // The result is dropped on purpose: what the user is told is what the tests look
                 // at.
                 SaveProject(doc, path, nullptr);
                 return messages();
             }},
            {"theme as ASCII grid", "t.asc",
             [=, this](const std::string& path) {
                 doc.ActiveArea->SaveThemeAsAsciiGrid(doc.GetThemeByType(3), path);
                 return messages();
             }},
            {"theme as GeoTIFF", "t.tif",
             [=, this](const std::string& path) {
                 doc.ActiveArea->SaveThemeAsGeoTiff(doc.GetThemeByType(3), path);
                 return messages();
             }},
            {"landscape", "l.lcp",
             [=, this](const std::string& path) {
                 doc.WriteLandscapeLcp(path);
                 return messages();
             }},
            {"user shapes", "s.shp",
             [=, this](const std::string& path) {
                 doc.ShapeType = toolmode::CreatePoints;
                 // One point is enough to give the command something to write, and ShapeCount is
                 // set to match it. Both are set on each run since doc is shared by all savers.
                 doc.Shapes = {{{1010, 8990}}};
                 doc.ShapeCount = 1;
                 // The command gets its target from the ui, so the path has to be queued before
                 // the call.
                 ui->paths.push_back(path);
                 SaveShapesCommand(doc, toolmode::CreatePoints);
                 return messages();
             }},
            {"overlay as shapefile (Save As)", "o.shp",
             [=](const std::string& path) {
                 CVectorTheme roads;
                 EXPECT_EQ(
                     roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}),
                     1);
                 roads.SaveShapefile(path, "");
                 return messages();
             }},
            {"run log", "log.txt",
             [=, this](const std::string& path) {
                 platform::MemFile text;
                 // 11 is the length of the text with its newline and without the closing zero
                 // byte.
                 text.Write("a log line\n", 11);
                 ui->paths.push_back(path);
                 OnSaveRunText(doc, text);
                 return messages();
             }},
            {"preferences", "q.cfg",
             [=, this](const std::string& path) {
                 AppSettings settings;
                 ui->paths.push_back(path);
                 settings.OnSavePreferencesAs();
                 return messages();
             }},
            {"layouts", "layouts.json",
             [=, this](const std::string& path) {
                 std::string failure;
                 // This save reports through an out string, so its false result is checked here,
                 // where the tests could not see it.
                 EXPECT_FALSE(WriteLayoutsFile(path, GridLayouts(), &failure));
                 return one(failure);
             }},
            {"rules", "r.xml",
             [=, this](const std::string& path) {
                 LcpRule rule;
                 rule.Description = "a rule";
                 return one(WriteLcpRulesFile({&rule}, path));
             }},
            {"atmosphere", "w.atm",
             [=, this](const std::string& path) {
                 // Reaches the save by way of closing: a modified document makes RequestClose ask,
                 // the queued Yes answers, and the save then goes to rules.path.
                 AtmEditRules rules;
                 rules.rows.push_back({});
                 rules.path = path;
                 rules.modified = true;
                 ui->messageAnswers.push_back(platform::MsgResult::Yes);
                 rules.RequestClose();
                 std::vector<std::string> texts;
                 // The question about closing is recorded as a message too. Left in, it would make
                 // two texts where the tests demand one.
                 for (const auto& call : ui->Calls())
                     if (call.kind == "Message" && call.text.find("Save before closing") == std::string::npos)
                         texts.push_back(call.text);
                 return texts;
             }},
            {"weather stream", "w.wxs",
             [=, this](const std::string& path) {
                 WxsEditRules rules;
                 rules.OnInit();
                 rules.filePath = path;
                 rules.OnSave();
                 return messages();
             }},
            {"fuel moistures in the text editor", "m.fms",
             [=, this](const std::string& path) {
                 TextEditorRules rules;
                 rules.contents = "1 3 4 5 70 100\n";
                 rules.filePath = path;
                 rules.Save();
                 return messages();
             }},
            {"archive", "a.qza",
             [=, this](const std::string& path) {
                 std::vector<std::string> missing;
                 std::string error;
                 bool cancelled = false;
                 // The reason comes back in error and not as a recorded message, so the text to
                 // judge is put together below.
                 EXPECT_FALSE(WriteProjectArchive(doc, project, path, nullptr, missing, error, cancelled));
                 // The program's message names the archive before the reason.
                 return one("Unable to write the archive " + path + ".\n" + error);
             }},
        };
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string landscape;
    std::string project;
    CQNL4Doc doc;
};

} // namespace

// Runs every saver against both places. Each save must give one text holding the full path and the
// system's reason.
TEST_F(FailedSaves, EachNamesTheFileAndTheSystemsReason) {
    const std::string readOnly = folder.File("read-only");
    fs::create_directory(readOnly);
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement. Used as a folder, as in plain/p.qnl, it makes the system answer "Not a
    // directory".
    std::ofstream(folder.File("plain")) << "a file, not a folder";
    const struct {
        const char* where;
        std::string folderPath;
        const char* reason;
    } places[] = {
        {"read-only folder", readOnly, "Permission denied"},
        {"folder that is a file", folder.File("plain"), "Not a directory"},
    };
    for (const auto& place : places) {
        for (const Saver& saver : Savers()) {
            const std::string path = place.folderPath + "/" + saver.file;
            // Drops what the saver before this one recorded; otherwise its messages would be
            // counted again.
            ui->Clear();
            std::vector<std::string> texts;
            {
                ::chmod(readOnly.c_str(), 0555);
                // Lives only to the end of this block, so the override is given up for the save
                // and not for the checks and the clean-up after it. The owner may still change the
                // folder's mode meanwhile.
                PermissionsObeyed obeyed;
                // Stops the test here, since root with its override would write into the folder
                // and the failures below would blame the savers.
                ASSERT_TRUE(obeyed.Obeyed()) << "this test needs to drop root's override of permissions";
                texts = saver.save(path);
                ::chmod(readOnly.c_str(), 0755);
            }
            // No text would mean a silent failure and two a repeated one. Being fatal, this also
            // guards the reads of texts[0].
            ASSERT_EQ(texts.size(), 1u) << saver.name << " into a " << place.where;
            EXPECT_NE(texts[0].find(path), std::string::npos)
                << saver.name << " into a " << place.where << ":\n"
                << texts[0];
            EXPECT_NE(texts[0].find(place.reason), std::string::npos)
                << saver.name << " into a " << place.where << ":\n"
                << texts[0];
            // These say it in the one sentence, with no text of a lower layer before it.
            if (std::string(saver.file).ends_with(".asc") || std::string(saver.file).ends_with(".tif") ||
                std::string(saver.file) == "o.shp") {
                // For t.asc in the plain file the whole text must be the path followed by " could
                // not be written: Not a directory."
                EXPECT_EQ(texts[0], path + " could not be written: " + place.reason + ".") << saver.name;
            }
        }
        // Nothing was left in the read-only folder.
        EXPECT_TRUE(fs::is_empty(readOnly)) << place.where;
    }
}

// While the record of saves in progress cannot be used every save is refused, and its one message
// names the file, the record's folder and what is wrong with that folder (the target's folder is
// fine). Nothing is left beside the targets.
TEST_F(FailedSaves, ABrokenRecordOfSavesIsNamedInEachRefusal) {
    // The record's folder lies inside state, so a case can spoil either the record itself or the
    // folder it would be made in.
    const std::string state = folder.File("state"), record = state + "/work-sets", out = folder.File("out");
    fs::create_directory(out);
    // Each breakRecord starts from an empty state folder with no record in it. The callables
    // return nothing because ASSERT_ macros can only be used in functions that do.
    const struct {
        const char* what;
        std::function<void()> breakRecord;
        const char* named;
    } cases[] = {
        {"a link to a folder",
         [&] {
             fs::create_directory(folder.File("elsewhere"));
             fs::create_directory_symlink(folder.File("elsewhere"), record);
         },
         "is a link, not a folder"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }, "is a FIFO, not a folder"},
        {"a file", [&] { std::ofstream(record) << "not a folder"; }, "is a file, not a folder"},
        {"another user's folder",
         [&] {
             // This overload copies the permissions of state to the new folder, so the owner is
             // what sets this case apart.
             fs::create_directory(record, state);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(record.c_str(), 65534, 65534), 0);
             }
         },
         "belongs to another user"},
        {"missing in a read-only state folder", [&] { ::chmod(state.c_str(), 0555); },
         "cannot be made: Permission denied"},
        {"read-only",
         [&] {
             // Mode 0500 lets the owner list and enter the folder but not add to it.
             fs::create_directory(record);
             ::chmod(record.c_str(), 0500);
         },
         "cannot be written: Permission denied"},
    };
    for (const auto& c : cases) {
        // Tested before anything is made, so a skipped case leaves no state folder behind for the
        // next one.
        if (std::string(c.what) == "another user's folder" && ::geteuid() != 0)
            continue; // only root gives a folder away
        fs::create_directory(state);
        c.breakRecord();
        // This setting is not part of the fixture and stays until it is changed, so every case
        // takes it back below.
        platform::SetWorkRecordFolder(record);
        for (const Saver& saver : Savers()) {
            // The target folder stays writable throughout, so a refusal can come only from the
            // record.
            const std::string path = out + "/" + saver.file;
            ui->Clear();
            std::vector<std::string> texts;
            {
                PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed()) << "this test needs to drop root's override of permissions";
                texts = saver.save(path);
            }
            ASSERT_EQ(texts.size(), 1u) << saver.name << ", record " << c.what;
            // All three must be in the one message: the target, the record's folder and what is
            // wrong with it.
            for (const std::string& part : {path, record, std::string(c.named)})
                EXPECT_NE(texts[0].find(part), std::string::npos)
                    << saver.name << ", record " << c.what << ":\n"
                    << texts[0];
        }
        // Taken back before the folder is deleted, so that no later save is pointed at a record
        // that is gone.
        platform::SetWorkRecordFolder({});
        ::chmod(state.c_str(), 0755);
        // symlink_status does not follow links, so the linked folder outside state keeps its mode,
        // and a file, a FIFO or a missing record is passed over.
        if (fs::is_directory(fs::symlink_status(record)))
            ::chmod(record.c_str(), 0700);
        // Needs the write permissions given back above. A link is removed as a link, so the folder
        // it leads to stays.
        fs::remove_all(state);
        EXPECT_TRUE(fs::is_empty(out)) << c.what;
    }
}
