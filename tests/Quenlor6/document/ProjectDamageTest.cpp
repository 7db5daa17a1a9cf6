// Damaged projects open as far as they go, say in one message what could not be read, and a Save
// over them asks first; a data zip from another save is refused; and a kill during any save of a
// set of files leaves the old set or the new one.

#include "DocFixtures.h"

#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/themes/CellRect.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"
#include "tests/support/GdalRaster.h"
#include "tests/support/HeldSave.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

CTheme* MakeGrid(const std::string& name, float base) {
    std::vector<float> values(80);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = base + static_cast<float>(i % 7);
    auto* theme = new CTheme;
    theme->CreateFromFloatGrid(name, 8760, 1000, 30, 30, 8, 10, -9999.0f, values.data(), 0, 10);
    return theme;
}

class ProjectDamage : public ::testing::Test {
protected:
    void SetUp() override {
        landscape = WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripesOnRise);
        project = folder.File("proj.qnl");
        shapefile = folder.File("roads.shp");
        CVectorTheme roads;
        ASSERT_EQ(roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}), 1);
        ASSERT_EQ(roads.SaveShapefile(shapefile, ""), 1);
        for (const char* extension : {".shp", ".shx", ".dbf"})
            shapefileSet[extension] = ReadFile(folder.File(std::string("roads") + extension));

        CQNL4Doc doc;
        ASSERT_EQ(doc.LoadLandscape(landscape), 0);
        doc.AddGridTheme(MakeGrid("First grid", 2));
        doc.AddGridTheme(MakeGrid("Second grid", 40));
        auto* vector = new CVectorTheme;
        ASSERT_EQ(vector->LoadShapefile(shapefile, "", false), 1);
        vector->Name = "Roads";
        doc.VectorThemes.push_back(vector);
        ASSERT_TRUE(SaveProject(doc, project, nullptr));
        text = ReadFile(project);
        data = ReadFile(ProjectZipPath(project));
        ui->Clear();
    }

    // Opens the project as it now is: the one message, and whether it opened.
    bool Open(CQNL4Doc& doc, std::string& message) {
        ui->Clear();
        const bool opened = LoadProject(doc, project, nullptr);
        const auto messages = ui->Messages();
        EXPECT_LE(messages.size(), 1u);
        message = messages.empty() ? "" : messages.front();
        return opened;
    }

    void RestoreShapefile() {
        for (const auto& [extension, bytes] : shapefileSet)
            WriteFile(folder.File("roads" + extension), bytes);
    }

    ScratchFolder folder;
    platform::ScopedRecordingUi ui;
    std::string landscape, project, shapefile, text, data;
    std::map<std::string, std::string> shapefileSet;
};

} // namespace

TEST_F(ProjectDamage, EachLossIsNamedInOneMessageAndTheRestOpens) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* named; // in the message
        size_t grids;      // grid themes that still open (besides the landscape's)
    };
    const std::string zip = ProjectZipPath(project);
    const std::vector<Case> cases = {
        {"a damaged member",
         [&] {
             platform::ZipArchive z;
             ASSERT_TRUE(z.Open(zip, platform::ZipArchive::Mode::Read));
             std::vector<uint8_t> bytes;
             ASSERT_TRUE(z.ReadEntry(0, bytes));
             z.Discard();
             std::string all = data;
             const std::string member(bytes.begin(), bytes.end());
             const size_t at = all.find(member);
             ASSERT_NE(at, std::string::npos);
             all[at + member.size() / 2] ^= 0x55;
             WriteFile(zip, all);
         },
         "CRC", 1},
        {"no data zip", [&] { fs::remove(zip); }, "proj.qzp", 0},
        {"a cut data zip", [&] { WriteFile(zip, data.substr(0, data.size() / 2)); }, "proj.qzp", 0},
        {"a missing shapefile", [&] { fs::remove(shapefile); }, "roads.shp", 2},
        {"a cut project file of a pair saved before the data zip kept its identity",
         [&] {
             // Up to the grid themes' count and the first of them: the rest is missing.
             size_t at = 0;
             for (int line = 0; line < 5; ++line)
                 at = text.find('\n', at) + 1;
             WriteFile(project, text.substr(0, at));
             platform::ZipArchive z;
             ASSERT_TRUE(z.Open(zip, platform::ZipArchive::Mode::Modify));
             ASSERT_TRUE(z.SetComment(""));
             ASSERT_TRUE(z.Close());
         },
         "cut short", 1},
    };
    for (const Case& c : cases) {
        WriteFile(project, text);
        WriteFile(zip, data);
        RestoreShapefile();
        c.damage();
        CQNL4Doc doc;
        std::string message;
        ASSERT_TRUE(Open(doc, message)) << c.what << ": " << message;
        EXPECT_NE(message.find("was opened without"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        size_t added = 0;
        for (const CTheme* theme : doc.GridThemes)
            added += theme->LayerType == 10;
        EXPECT_EQ(added, c.grids) << c.what;
        EXPECT_EQ(doc.OpenedWithLossesFrom, project) << c.what;

        // Saving over it asks; No leaves both files as they are.
        const std::string projectBefore = ReadFile(project), zipBefore = ReadFile(zip);
        ui->Clear();
        ui->messageAnswers.push_back(platform::MsgResult::No);
        EXPECT_FALSE(SaveProject(doc, project, nullptr)) << c.what;
        ASSERT_EQ(ui->Messages().size(), 1u) << c.what;
        EXPECT_NE(ui->Messages()[0].find("Save anyway?"), std::string::npos);
        EXPECT_EQ(ReadFile(project), projectBefore) << c.what;
        EXPECT_EQ(ReadFile(zip), zipBefore) << c.what;
        // Saved elsewhere it does not ask; Yes saves over it, and then it is whole again.
        ui->Clear();
        EXPECT_TRUE(SaveProject(doc, folder.File("elsewhere.qnl"), nullptr)) << c.what;
        EXPECT_TRUE(ui->Messages().empty()) << c.what;
        ui->messageAnswers.push_back(platform::MsgResult::Yes);
        EXPECT_TRUE(SaveProject(doc, project, nullptr)) << c.what;
        EXPECT_TRUE(doc.OpenedWithLossesFrom.empty());
        RestoreShapefile();
        CQNL4Doc again;
        ASSERT_TRUE(Open(again, message)) << c.what;
        EXPECT_EQ(message, "") << c.what;
    }
}

TEST_F(ProjectDamage, AnUndamagedProjectOpensWithoutAWord) {
    CQNL4Doc doc;
    std::string message;
    ASSERT_TRUE(Open(doc, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(doc.OpenedWithLossesFrom.empty());
    EXPECT_EQ(doc.VectorThemes.size(), 1u);
}

// The data zip carries the identity of the project text it was saved with.
TEST_F(ProjectDamage, ADataZipFromAnotherSaveIsRefused) {
    CQNL4Doc other;
    ASSERT_EQ(other.LoadLandscape(landscape), 0);
    other.AddGridTheme(MakeGrid("Another grid", 7));
    ASSERT_TRUE(SaveProject(other, folder.File("other.qnl"), nullptr));
    WriteFile(ProjectZipPath(project), ReadFile(folder.File("other.qzp")));
    CQNL4Doc doc;
    std::string message;
    EXPECT_FALSE(Open(doc, message));
    EXPECT_NE(message.find("was not saved together with"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(project), text);
    // A project file cut short is told from its data zip too.
    WriteFile(ProjectZipPath(project), data);
    WriteFile(project, text.substr(0, text.size() / 2));
    EXPECT_FALSE(Open(doc, message));
    EXPECT_NE(message.find("is shorter than when it was saved"), std::string::npos) << message;
    WriteFile(project, text);
    // A pair written before the identity was kept (no comment) still opens.
    {
        platform::ZipArchive zip;
        ASSERT_TRUE(zip.Open(ProjectZipPath(project), platform::ZipArchive::Mode::Modify));
        zip.Discard();
    }
    WriteFile(ProjectZipPath(project), data);
    {
        platform::ZipArchive zip;
        ASSERT_TRUE(zip.Open(ProjectZipPath(project), platform::ZipArchive::Mode::Modify));
        ASSERT_TRUE(zip.SetComment(""));
        ASSERT_TRUE(zip.Close());
    }
    CQNL4Doc old;
    EXPECT_TRUE(Open(old, message)) << message;
}

namespace {

// The sets a kill may cut: their files, and a save of version 0 or 1 of each into the folder
// (which holds land.lcp).
struct FileSet {
    const char* what;
    std::vector<std::string> names;
};
const std::vector<FileSet> Sets = {
    // The zip's member times differ from save to save: the pair is told by its project text, and
    // its zip must then open with it.
    {"project pair", {"proj.qnl"}},
    {".lcp set", {"out.lcp", "out.prj", "out.lcp.aux.xml"}},
    {"GeoTIFF and side file", {"land.tif", "land.tif.aux.xml"}},
    {"shapefile set", {"roads.shp", "roads.shx", "roads.dbf", "roads.prj"}},
};

void SaveSet(size_t set, int version, const std::string& folder) {
    const std::string landscape = folder + "/land.lcp";
    CQNL4Doc doc;
    if (doc.LoadLandscape(landscape) != 0)
        return;
    switch (set) {
    case 0:
        if (version == 1)
            doc.AddGridTheme(MakeGrid("Changed grid", 90));
        SaveProject(doc, folder + "/proj.qnl", nullptr);
        break;
    case 1: {
        // Every band a grid of its own values, so the two versions differ in every file.
        std::vector<std::unique_ptr<CTheme>> grids;
        LcpWriteSource source;
        source.Header = &doc.Header;
        for (int i = 0; i < 5; ++i) {
            grids.emplace_back(MakeGrid("band", static_cast<float>(10 * version + i)));
            source.Themes[i] = grids.back().get();
        }
        source.ReadRect = source.SizeRect = CellRect{0, 0, 9, 7};
        source.West = 1000;
        source.South = 8760;
        source.Projection = version == 0 ? Utm11Wkt() : testgdal::EpsgWkt(32612);
        WriteLandscapeLcpFile(source, folder + "/out.lcp");
        break;
    }
    case 2: {
        GDALDataset* lcp = static_cast<GDALDataset*>(GDALOpen(landscape.c_str(), GA_ReadOnly));
        if (!lcp)
            return;
        GeoTiffLandscapeSource source;
        source.Landscape = lcp;
        source.WholeBands = true;
        source.Projection = version == 0 ? Utm11Wkt() : testgdal::EpsgWkt(32612);
        source.RepresentationThematic = version == 1;
        WriteGeoTiffLandscapeFile(source, folder + "/land.tif");
        GDALClose(lcp);
        break;
    }
    default: {
        CVectorTheme roads;
        roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000,
                              {{{1010, 8990}, {1200, 8800 - 10.0 * version}}, {{1020, 8950}, {1030, 8940}}});
        roads.SaveShapefile(folder + "/roads.shp", version == 0 ? "" : Utm11Wkt());
        break;
    }
    }
}

// The fourth line of a project file: how many grids were added to it.
std::string GridCountLine(const std::string& text) {
    size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line)
        at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

int damageKillStep = -1;
void KillDamageAt(int step) {
    if (step == damageKillStep)
        ::raise(SIGKILL);
}

// Kills the save once its second private folder is made (the data zip's, in the project save's).
void KillAtSecondSet(int step) {
    static int made = 0;
    if (step == 1 && ++made == 2)
        ::raise(SIGKILL);
}

// The files of a set in the folder, by name, with their bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder,
                                            const std::vector<std::string>& names) {
    std::map<std::string, std::string> files;
    for (const std::string& name : names)
        if (fs::exists(folder + "/" + name))
            files[name] = ReadFile(folder + "/" + name);
    return files;
}

// Starts a save in a fresh process of this test program (a forked copy would inherit GDAL's worker
// threads as locks without threads), killed at the commit step given (-1: never; from 100 a step
// of making its folder; 200 once its second folder is made). hold: "step
// held go-on", the pipe ends the save says it is held on and waits on at that step; waiting: the
// pipe end it says on that it waits for another save's turn.
pid_t StartSaveInChild(size_t set, int version, int step, const std::string& folder,
                       const std::string& hold = {}, const std::string& waiting = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string arguments =
            std::to_string(set) + " " + std::to_string(version) + " " + std::to_string(step) + " " + folder;
        ::setenv("QUENLOR_SAVE_SET", arguments.c_str(), 1);
        if (!hold.empty())
            ::setenv("QUENLOR_SAVE_HOLD", hold.c_str(), 1);
        if (!waiting.empty())
            ::setenv("QUENLOR_SAVE_WAITING", waiting.c_str(), 1);
        ::execl("/proc/self/exe", "quenlor6_document_tests", "--gtest_also_run_disabled_tests",
                "--gtest_filter=SavedInAChild.DISABLED_SavesOneSet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The same, waited for; true when killed.
bool SaveInChild(size_t set, int version, int step, const std::string& folder) {
    const pid_t child = StartSaveInChild(set, version, step, folder);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

using namespace heldsave;

} // namespace

// The child's part of the kill test: one save, killed or held where it is told.
TEST(SavedInAChild, DISABLED_SavesOneSet) {
    const char* arguments = std::getenv("QUENLOR_SAVE_SET");
    ASSERT_NE(arguments, nullptr);
    size_t set = 0;
    int version = 0, step = -1;
    char folder[4096] = {};
    ASSERT_EQ(std::sscanf(arguments, "%zu %d %d %4095s", &set, &version, &step, folder), 4);
    platform::ScopedRecordingUi ui;
    // From 100 on, a step of making the set's folder; below, of its commit.
    damageKillStep = step >= 100 ? step - 100 : step;
    (step >= 100 ? platform::MakeStepHook : platform::CommitStepHook) = KillDamageAt;
    if (step == 200)
        platform::MakeStepHook = KillAtSecondSet;
    if (const char* mounts = std::getenv("QUENLOR_SAVE_MOUNTS"))
        platform::SetMountTable(mounts);
    if (const char* hold = std::getenv("QUENLOR_SAVE_HOLD")) {
        ASSERT_EQ(std::sscanf(hold, "%d %d %d", &holdAtStep, &heldFd, &goOnFd), 3);
        platform::CommitStepHook = HoldAt;
    }
    if (const char* waiting = std::getenv("QUENLOR_SAVE_WAITING")) {
        waitingFd = std::atoi(waiting);
        platform::SetCommitWaitHook(SayWaiting);
    }
    SaveSet(set, version, folder);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().front();
}

// Each set is saved over an old one by a process killed at every step of its commit (the project
// also between making its private folder and writing the secret there); once the folder is cleaned up
// as the next start or save there does, it holds the old set or the new one, never a mix, and no
// temporaries.
TEST_F(ProjectDamage, AKillDuringASaveLeavesTheOldSetOrTheNewOne) {
    for (size_t set = 0; set < Sets.size(); ++set) {
        const FileSet& files = Sets[set];
        ASSERT_FALSE(SaveInChild(set, 0, -1, folder.Path()));
        const auto oldSet = Snapshot(folder.Path(), files.names);
        ASSERT_FALSE(SaveInChild(set, 1, -1, folder.Path()));
        const auto newSet = Snapshot(folder.Path(), files.names);
        ASSERT_NE(oldSet, newSet) << files.what;
        if (set == 0) {
            ASSERT_EQ(GridCountLine(newSet.at("proj.qnl")), "1");
        }
        const auto count = std::distance(fs::directory_iterator(folder.Path()), {});
        int kills = 0;
        for (int step : {101, 0, 1, 2, 3, 4, 5}) {
            if (step >= 100 && set != 0)
                continue; // every kind makes its folder alike: the project's stands for all
            ASSERT_FALSE(SaveInChild(set, 0, -1, folder.Path()));
            const auto before = Snapshot(folder.Path(), files.names);
            if (set != 0) {
                ASSERT_EQ(before, oldSet) << files.what;
            }
            kills += SaveInChild(set, 1, step, folder.Path());
            platform::FinishInterruptedSaves(folder.Path());
            const auto after = Snapshot(folder.Path(), files.names);
            // Legend colours differ from process to process: the new project text is told by its grid.
            if (set == 0) {
                EXPECT_TRUE(after == before || GridCountLine(after.at("proj.qnl")) == "1") << "step " << step;
            } else {
                EXPECT_TRUE(after == oldSet || after == newSet) << files.what << " step " << step;
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}),
                      count - static_cast<long>(newSet.size()) + static_cast<long>(after.size()))
                << files.what << " step " << step << ": temporaries left";
            if (set == 0) {
                CQNL4Doc opened;
                std::string message;
                EXPECT_TRUE(Open(opened, message)) << "step " << step << ": " << message;
            }
        }
        // A step for the list of moves and one per file of the set (and the project's folder making).
        EXPECT_GE(kills, set == 0 ? 3 : 2) << files.what;
    }
}

// Two instances save one project at once: the first held before its last move (its project file
// in place, its data zip not yet), the second waits for it and then puts its own pair whole. The
// pair left opens, without a word.
TEST_F(ProjectDamage, TwoSavesOfOneProjectAtOnceLeaveAWholePair) {
    int held[2], goOn[2], waiting[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t first = StartSaveInChild(0, 0, -1, folder.Path(),
                                         "2 " + std::to_string(held[1]) + " " + std::to_string(goOn[0]));
    ASSERT_TRUE(Awaited(held[0]));
    // Made after the first started: the second save is its only writer.
    ASSERT_EQ(::pipe(waiting), 0);
    const pid_t second = StartSaveInChild(0, 1, -1, folder.Path(), {}, std::to_string(waiting[1]));
    ::close(waiting[1]);
    // A second save that did not wait would end, and the pipe with it.
    EXPECT_TRUE(Awaited(waiting[0]));
    Signal(goOn[1]);
    for (const pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int fd : {held[0], held[1], goOn[0], goOn[1], waiting[0]})
        ::close(fd);
    EXPECT_EQ(GridCountLine(ReadFile(project)), "1"); // the second's
    CQNL4Doc opened;
    std::string message;
    EXPECT_TRUE(Open(opened, message)) << message;
    EXPECT_EQ(message, "");
}

// A save killed once its list of moves was written, in a folder away at the next start (a drive not
// plugged in), is finished once the folder is back: the project opens whole, as it was saved.
TEST_F(ProjectDamage, ASaveKilledInAFolderAwayAtTheStartIsFinishedWhenItIsBack) {
    // A record of this test's own, for the saving child too.
    ScratchFolder state;
    const char* given = std::getenv("XDG_STATE_HOME");
    const std::string before = given ? given : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    // The project's folder stands for a drive's mount point: renamed, the drive is away.
    const std::string mounts = state.File("mountinfo");
    WriteFile(mounts, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 8:17 / " + folder.Path() +
                          " rw,nosuid - vfat /dev/sdb1 rw\n");
    platform::SetMountTable(mounts);
    ::setenv("QUENLOR_SAVE_MOUNTS", mounts.c_str(), 1);
    const auto notes = [] {
        return std::count_if(
            fs::directory_iterator(platform::WorkRecordFolder()), fs::directory_iterator(),
            [](const fs::directory_entry& entry) { return entry.path().extension() == ".set"; });
    };
    ASSERT_TRUE(SaveInChild(0, 1, 1, folder.Path()));
    ::unsetenv("QUENLOR_SAVE_MOUNTS");
    const std::string away = folder.Path() + ".away";
    fs::rename(folder.Path(), away);
    platform::FinishRecordedSaves(); // a start without the drive
    EXPECT_EQ(notes(), 1);
    fs::rename(away, folder.Path());
    platform::FinishRecordedSaves(); // and one with it
    EXPECT_EQ(notes(), 0);
    platform::SetMountTable({});
    if (given)
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(GridCountLine(ReadFile(project)), "1");
    CQNL4Doc opened;
    std::string message;
    EXPECT_TRUE(Open(opened, message)) << message;
    EXPECT_EQ(message, "");
    const auto names = testfiles::FolderContents(folder.Path());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const auto& file) { return file.first.rfind(".save~tmp", 0) == 0; }));
}

// A save killed between its two moves whose note was lost (spent by a start that took another drive
// for the project's) leaves a mixed pair: the refusal says where the other new file waits, and
// moving it as the message says opens the project as that save left it.
TEST_F(ProjectDamage, AMixedPairSaysWhereTheOtherFileWaits) {
    ScratchFolder state;
    const char* given = std::getenv("XDG_STATE_HOME");
    const std::string before = given ? given : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    ASSERT_TRUE(SaveInChild(0, 1, 2, folder.Path()));
    for (const auto& entry : fs::directory_iterator(platform::WorkRecordFolder()))
        fs::remove(entry.path());
    CQNL4Doc doc;
    std::string message;
    EXPECT_FALSE(Open(doc, message));
    if (given)
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    EXPECT_NE(message.find("comes from another save"), std::string::npos) << message;
    EXPECT_NE(message.find("waits in the hidden folder " + folder.Path() + "/.save~tmp"), std::string::npos)
        << message;
    const size_t move = message.find(": move "), over = message.find(" over ", move);
    ASSERT_NE(over, std::string::npos) << message;
    const std::string fresh = message.substr(move + 7, over - move - 7);
    const std::string target = message.substr(over + 6, message.find(' ', over + 6) - over - 6);
    EXPECT_TRUE(target == project || target == ProjectZipPath(project)) << message;
    fs::rename(fresh, target);
    CQNL4Doc again;
    EXPECT_TRUE(Open(again, message)) << message;
    EXPECT_EQ(GridCountLine(ReadFile(project)), "1");
}

// The same pair on a drive that is read-only at the open (the save's note kept): the refusal says
// the drive is read-only rather than asking for a move there, and once the drive is writable the
// open finishes the save.
TEST_F(ProjectDamage, AMixedPairOnAReadOnlyDriveSaysSo) {
    ScratchFolder state;
    const char* given = std::getenv("XDG_STATE_HOME");
    const std::string before = given ? given : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    ASSERT_TRUE(SaveInChild(0, 1, 2, folder.Path()));
    // The open runs in a child with mounts of its own: the folder bound read-only over itself.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = smalldisk::EnterOwnMounts();
        if (!answer.empty())
            answer = "skip: " + answer;
        else if (::mount(folder.Path().c_str(), folder.Path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                 ::mount(nullptr, folder.Path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                         nullptr) != 0)
            answer = std::string("skip: no read-only mount: ") + std::strerror(errno);
        else {
            CQNL4Doc doc;
            std::string message;
            answer = Open(doc, message) ? "opened" : message;
        }
        for (size_t at = 0; at < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + at, answer.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (message.rfind("skip: ", 0) != 0) {
        EXPECT_NE(message.find("comes from another save"), std::string::npos) << message;
        EXPECT_NE(message.find("waits in the hidden folder " + folder.Path() + "/.save~tmp"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("on a drive that is read-only"), std::string::npos) << message;
        EXPECT_EQ(message.find("(with a file manager"), std::string::npos) << message;
        CQNL4Doc again;
        EXPECT_TRUE(Open(again, message)) << message;
        EXPECT_EQ(GridCountLine(ReadFile(project)), "1");
    }
    if (given)
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    if (message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << message;
}

namespace {

std::vector<std::string> logged;
void Collect(const std::string& line) {
    logged.push_back(line);
}

} // namespace

// A folder from elsewhere may hold what looks like the program's temporaries: a list of moves
// naming files in another folder and in this one, the user's notes and backups named like
// temporaries. Opening a project, a landscape and a grid from it, saving into it and the start-up
// clean-up leave every file as it was, here and in the other folder, and name each folder that
// looks like a set once in the log.
TEST_F(ProjectDamage, WhatTheProgramDidNotMakeIsNeitherRunNorRemoved) {
    ScratchFolder elsewhere;
    WriteFile(elsewhere.File("victim.txt"), "keep");
    WriteFile(elsewhere.File("deleted.txt"), "stay");
    const std::string outward = folder.File(".save~tmpA1b2C3");
    fs::create_directory(outward);
    WriteFile(outward + "/payload", "replaced");
    WriteFile(outward + "/commit",
              "payload\t" + elsewhere.File("victim.txt") + "\n-\t" + elsewhere.File("deleted.txt") + "\n");
    const std::string inward = folder.File(".save~tmpD4e5F6");
    fs::create_directory(inward);
    WriteFile(inward + "/proj.qnl", "replaced");
    WriteFile(inward + "/commit", "proj.qnl\t" + project + "\n-\t" + landscape + "\n");
    for (const std::string& set : {outward, inward})
        fs::last_write_time(set, fs::file_time_type::clock::now() - std::chrono::minutes(10));
    WriteFile(folder.File("notes~tmp20241215.txt"), "my notes");
    WriteFile(folder.File("land~tmpabcd1234.lcp"), "my copy");
    fs::create_directory(folder.File(".save~tmp-my-backups"));
    WriteFile(folder.File(".save~tmp-my-backups/proj.qnl"), "an old copy");
    WriteFile(
        folder.File("grid.asc"),
        "ncols 2\nnrows 2\nxllcorner 1000\nyllcorner 8760\ncellsize 30\nNODATA_value -9999\n1 2\n3 4\n");
    const auto here = testfiles::FolderContents(folder.Path()),
               there = testfiles::FolderContents(elsewhere.Path());

    logged.clear();
    platform::SetWorkFilesLog(Collect);
    CQNL4Doc doc;
    std::string message;
    EXPECT_TRUE(Open(doc, message)) << message;
    EXPECT_EQ(message, "");
    CQNL4Doc other;
    EXPECT_EQ(other.LoadLandscape(landscape), 0);
    CTheme grid;
    EXPECT_EQ(grid.ImportGdalRaster(10, folder.File("grid.asc")), 1);
    EXPECT_TRUE(SaveProject(doc, folder.File("saved.qnl"), nullptr));
    platform::FinishRecordedSaves();
    platform::SetWorkFilesLog(nullptr);

    auto after = testfiles::FolderContents(folder.Path());
    EXPECT_EQ(after.erase("saved.qnl") + after.erase("saved.qzp"), 2u);
    EXPECT_EQ(after, here);
    EXPECT_EQ(testfiles::FolderContents(elsewhere.Path()), there);
    EXPECT_EQ(logged.size(), 3u);
    for (const std::string& set : {outward, inward, folder.File(".save~tmp-my-backups")})
        EXPECT_EQ(
            std::count_if(logged.begin(), logged.end(),
                          [&](const std::string& line) { return line.find(set + " ") != std::string::npos; }),
            1)
            << set;
}

// A project save killed once its data zip's private folder is made inside its own: the next start
// keeps no note of either and says nothing of them, whether an open or a save in the folder came
// first (which clears the project save's folder with the zip's in it) or not.
TEST_F(ProjectDamage, AKilledProjectSaveLeavesNoNoteAtTheNextStart) {
    ScratchFolder state;
    const char* given = std::getenv("XDG_STATE_HOME");
    const std::string before = given ? given : "";
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    const auto notes = [] {
        return std::count_if(
            fs::directory_iterator(platform::WorkRecordFolder()), fs::directory_iterator(),
            [](const fs::directory_entry& entry) { return entry.path().extension() == ".set"; });
    };
    for (const bool folderFirst : {true, false}) {
        ASSERT_TRUE(SaveInChild(0, 1, 200, folder.Path()));
        EXPECT_EQ(notes(), 2) << folderFirst;
        logged.clear();
        platform::SetWorkFilesLog(Collect);
        if (folderFirst)
            platform::FinishInterruptedSaves(folder.Path());
        platform::FinishRecordedSaves();
        platform::FinishRecordedSaves();
        platform::SetWorkFilesLog(nullptr);
        EXPECT_EQ(notes(), 0) << folderFirst;
        EXPECT_TRUE(logged.empty()) << logged.front();
    }
    if (given)
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(ReadFile(project), text);
    const auto names = testfiles::FolderContents(folder.Path());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const auto& file) { return file.first.rfind(".save~tmp", 0) == 0; }));
}
