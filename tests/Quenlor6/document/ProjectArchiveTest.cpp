/*
 * Tests packing a project with the files it refers to into one archive and unpacking that archive
 * in another folder, where the project's path lines are rewritten to the new place. The fixture
 * writes the referenced files, loads or names them in a document and saves the project; this must
 * come first, because the archive carries the saved project. The tests then compare member lists,
 * folder contents and the paths of a reloaded document. The line-by-line walk over a project is
 * also run alone, with a fake host in place of an archive. The last test kills a child process at
 * one commit step after another.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"
#include "tests/support/TestFiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Archives are looked at through the system's unzip, so what is found in them does not depend on
// the extraction code being tested. Callers put paths in single quotes themselves.
std::string ShellOf(const std::string& command) {
    return testfiles::CommandOutput(command);
}
// Empty lines within the text are kept, because lines are later looked up by their number, but a
// final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Writes one shape and its table. SHPCreate makes both the .shp and the .shx, while the .dbf is
// made separately by replacing the last four characters, so the path must end in an extension of
// three letters.
void WriteShapefile(const std::string& path, int type, bool windFields = false) {
    SHPHandle file = SHPCreate(path.c_str(), type);
    // A point uses only the first pair, 1050, 8900. It must lie inside the 1000 to 1300 by 8760 to
    // 9000 window that the wind import in SetUp is given.
    double x[2] = {1050, 1150}, y[2] = {8900, 8850};
    SHPObject* object = SHPCreateSimpleObject(type, type == SHPT_POINT ? 1 : 2, x, y, nullptr);
    SHPWriteObject(file, -1, object);
    SHPDestroyObject(object);
    SHPClose(file);
    DBFHandle table = DBFCreate((path.substr(0, path.size() - 4) + ".dbf").c_str());
    if (windFields) {
        // Fields are numbered in the order they are added, so speed is written to field 0 and
        // direction to field 1.
        DBFAddField(table, "WINDSPD", FTDouble, 10, 2);
        DBFAddField(table, "Winddir", FTInteger, 4, 0);
        DBFWriteDoubleAttribute(table, 0, 0, 5);
        DBFWriteIntegerAttribute(table, 0, 1, 90);
    } else {
        DBFAddField(table, "ID", FTInteger, 4, 0);
        DBFWriteIntegerAttribute(table, 0, 0, 1);
    }
    DBFClose(table);
}

void WriteTiff(const std::string& path) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), 10, 8, 1, GDT_Float32, nullptr);
    // Ten columns of 30 from west 1000 and eight rows going down from north 9000, so the raster
    // covers 1000 to 1300 by 8760 to 9000.
    double transform[6] = {1000, 30, 0, 9000, 0, -30};
    ds->SetGeoTransform(transform);
    std::vector<float> cells(80, 2.5f);
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 8, cells.data(), 10, 8, GDT_Float32, 0, 0),
              CE_None);
    // Closing the dataset writes out what GDAL still holds in memory; before that the file may be
    // incomplete.
    GDALClose(ds);
}

// Asks to stop at the very first progress report, which cancels an operation before it has
// finished anything.
struct Stopper : platform::ZipActionCallback {
    bool ReportProgress(uint64_t) override { return false; }
};

// A project in folder src with every kind of referenced file.
class ProjectArchiveTest : public ::testing::Test {
protected:
    // Files are written before they are imported, and the project is saved last, when the document
    // and its runs refer to everything. Any failed ASSERT keeps the test body from running.
    void SetUp() override {
        // The sources get a folder of their own, so archives and unpacking folders can sit beside
        // them without mixing in.
        src = folder.File("src");
        fs::create_directories(src);
        WriteLcp(src + "/land.lcp", {.rows = 8, .columns = 10, .prjWkt = Utm11Wkt()}, FuelStripes);
        ASSERT_EQ(doc.LoadLandscape(src + "/land.lcp"), 0);
        WriteTiff(src + "/grid.tif");
        // No line of the project names this file; it has to reach the archive as a companion of
        // grid.tif.
        WriteFile(src + "/grid.tif.aux.xml", "<PAMDataset/>");
        auto* grid = new CTheme;
        ASSERT_EQ(grid->ImportGdalBand(10, src + "/grid.tif", 1), 1);
        doc.AddGridTheme(grid);
        WriteShapefile(src + "/roads.shp", SHPT_ARC);
        auto* roads = new CVectorTheme;
        roads->LoadShapefile(src + "/roads.shp", "", false);
        doc.VectorThemes.push_back(roads);
        WriteShapefile(src + "/stations.shp", SHPT_POINT, true);
        auto* wind = new CWindVectorTheme;
        ASSERT_EQ(wind->ImportShapefile(src + "/stations.shp", 1000, 1300, 9000, 8760, ""), 1);
        doc.WindVectorThemes.push_back(wind);
        WriteFile(src + "/shared.fms", "0 3 4 6 70 100\n");
        WriteShapefile(src + "/ignition.shp", SHPT_POINT);
        // The two grids are named inside this file only, without a folder and with spaces in
        // quotes. The archive must find them by reading the file and looking beside it.
        WriteFile(src + "/winds.atm", "ENGLISH\n7 1 1300 \"speed grid.asc\" \"dir grid.asc\"\n");
        WriteFile(src + "/speed grid.asc", "speed");
        WriteFile(src + "/dir grid.asc", "direction");
        WriteTiff(src + "/fuelbed.tif");
        WriteTiff(src + "/tenhour.tif");
        for (const char* name : {"First", "Second"}) {
            auto* run = new CRun;
            run->document = &doc;
            run->name = name;
            // Both runs use the same moisture file, which must end up in the archive once.
            run->inputs.fuelMoistureFile = src + "/shared.fms";
            doc.AnalysisAreas[0]->Runs.push_back(run);
        }
        CRun& first = *doc.AnalysisAreas[0]->Runs[0];
        first.mtt.ignitionFile = src + "/ignition.shp";
        first.vantrel.atmFile = src + "/winds.atm";
        first.isSpatialZelomRun = true;
        first.zelom.fuelbedFile = src + "/fuelbed.tif";
        first.zelom.tenHourFile = src + "/tenhour.tif";
        project = src + "/proj.qnl";
        ASSERT_TRUE(SaveProject(doc, project, nullptr));
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string src;
    std::string project;
    CQNL4Doc doc;
};

} // namespace

TEST_F(ProjectArchiveTest, ArchiveAndExtractElsewhere) {
    const std::string archive = folder.File("proj.qza");
    std::vector<std::string> missing;
    std::string error;
    bool cancelled = false;
    ASSERT_TRUE(WriteProjectArchive(doc, project, archive, nullptr, missing, error, cancelled)) << error;
    EXPECT_TRUE(missing.empty());
    // The version is stored as bare text, without a newline, so the output can be compared
    // directly.
    EXPECT_EQ(ShellOf("unzip -p '" + archive + "' ArchiveVersion.txt"), "4");
    // This option prints one member name a line in archive order, so the comparison below checks
    // the order as well as the names.
    const std::vector<std::string> listed = Lines(ShellOf("unzip -Z1 '" + archive + "'"));
    // The project and its data zip are stored under bare names, the referenced files under their
    // full paths. Companions follow the file they belong to, and the grids named in winds.atm
    // follow it.
    const std::vector<std::string> expected = {"ArchiveVersion.txt",
                                               "proj.qnl",
                                               "proj.qzp",
                                               src + "/land.lcp",
                                               src + "/land.prj",
                                               src + "/grid.tif",
                                               src + "/grid.tif.aux.xml",
                                               src + "/roads.shp",
                                               src + "/roads.shx",
                                               src + "/roads.dbf",
                                               src + "/stations.shp",
                                               src + "/stations.shx",
                                               src + "/stations.dbf",
                                               src + "/shared.fms",
                                               src + "/ignition.shp",
                                               src + "/ignition.shx",
                                               src + "/ignition.dbf",
                                               src + "/winds.atm",
                                               src + "/speed grid.asc",
                                               src + "/dir grid.asc",
                                               src + "/fuelbed.tif",
                                               src + "/tenhour.tif"};
    EXPECT_EQ(listed, expected);

    const std::string d = folder.File("unpacked");
    fs::create_directories(d);
    const ArchiveExtraction result = ExtractProjectArchive(archive, d, nullptr);
    ASSERT_EQ(result.projectPath, d + "/proj.qnl") << (ui->Messages().empty() ? "" : ui->Messages().back());
    // The version entry describes the archive and is not unpacked with the project's files.
    EXPECT_FALSE(fs::exists(d + "/ArchiveVersion.txt"));
    EXPECT_EQ(ReadFile(d + "/speed grid.asc"), "speed");
    // Every path line names a file in D.
    for (const std::string& line : Lines(ReadFile(result.projectPath)))
        if (!line.empty() && line[0] == '/' && line != d) {
            // rfind with position 0 tests for a prefix. A line that is the folder itself has no
            // slash after it and would fail, so the condition above leaves it out.
            EXPECT_EQ(line.rfind(d + "/", 0), 0u) << line;
        }
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, result.projectPath, nullptr));
    EXPECT_EQ(back.LandscapeFile, d + "/land.lcp");
    EXPECT_EQ(back.GridThemes.size(), doc.GridThemes.size());
    EXPECT_EQ(back.VectorThemes.size(), 1u);
    EXPECT_EQ(back.WindVectorThemes.size(), 1u);
    ASSERT_EQ(back.AnalysisAreas[0]->Runs.size(), 2u);
    // The second run points to the single unpacked copy, although the file was stored once for
    // both runs.
    EXPECT_EQ(back.AnalysisAreas[0]->Runs[1]->inputs.fuelMoistureFile, d + "/shared.fms");
    EXPECT_EQ(back.AnalysisAreas[0]->Runs[0]->zelom.tenHourFile, d + "/tenhour.tif");
}

TEST_F(ProjectArchiveTest, MissingFilesAreListedAndCancelLeavesNoArchive) {
    // Only the .shp goes, after the project was saved, so the project still names it. Its .shx and
    // .dbf stay behind and are not reported.
    fs::remove(src + "/ignition.shp");
    const std::string archive = folder.File("proj.qza");
    // An earlier archive of the same name must survive a cancelled write, so the new one may not
    // replace it before it is complete.
    WriteFile(archive, "old archive");
    std::vector<std::string> missing;
    std::string error;
    bool cancelled = false;
    Stopper stop;
    EXPECT_FALSE(WriteProjectArchive(doc, project, archive, &stop, missing, error, cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ReadFile(archive), "old archive");
    // The missing files are reported even though the write was cancelled.
    EXPECT_EQ(missing, std::vector<std::string>{src + "/ignition.shp"});

    fs::remove(archive);
    // Without a callback nothing can cancel. A missing referenced file does not make the write
    // fail; it is simply left out.
    ASSERT_TRUE(WriteProjectArchive(doc, project, archive, nullptr, missing, error, cancelled));
    // Extraction stopped at the first report adds nothing to D.
    const std::string d = folder.File("unpacked");
    fs::create_directories(d);
    WriteFile(d + "/mine.txt", "mine");
    // The folder is compared as a whole, so a temporary file left behind by the stopped extraction
    // would show too.
    const auto before = testfiles::FolderContents(d);
    const ArchiveExtraction stopped = ExtractProjectArchive(archive, d, &stop);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.projectPath.empty());
    EXPECT_EQ(testfiles::FolderContents(d), before);

    // Without the ignition file in the archive its line becomes empty; the missing moisture file
    // still points into D.
    const ArchiveExtraction result = ExtractProjectArchive(archive, d, nullptr);
    ASSERT_FALSE(result.projectPath.empty());
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, result.projectPath, nullptr));
    EXPECT_EQ(back.AnalysisAreas[0]->Runs[0]->mtt.ignitionFile, "");
    EXPECT_EQ(ReadFile(d + "/mine.txt"), "mine");
}

// Uses an archive whose member names and project lines point to parent folders, absolute paths and
// a drive. Members are to land in D under their last name part or not at all.
TEST_F(ProjectArchiveTest, HostileArchivesWriteNothingOutsideTheFolder) {
    const std::string parent = folder.File("parent");
    const std::string d = parent + "/D";
    fs::create_directories(d);
    WriteFile(parent + "/x.lcp", "outside");
    WriteFile(parent + "/victim.txt", "keep");
    // D already has a land.lcp that is a link to a file outside. Unpacking must replace the link
    // itself, as writing through it would change victim.txt.
    fs::create_symlink(parent + "/victim.txt", d + "/land.lcp");
    std::string text = ReadFile(project);
    // Project lines that try to leave D.
    text.replace(text.find(src + "/land.lcp"), (src + "/land.lcp").size(), "../land.lcp");
    // The last part of this path is "..", which is no file name, so stripping the folders is not
    // enough here.
    text.replace(text.find(src + "/shared.fms"), (src + "/shared.fms").size(), "/abs/..");
    WriteFile(folder.File("hostile.qnl"), text);
    const std::string archive = folder.File("hostile.qza");
    // Python's zipfile stores names as given, ".." included. Backslashes are escaped twice, once
    // for C++ and once for Python: four here become one in the member name.
    const std::string script = "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                               "z.write(sys.argv[2],'../x.qnl')\n"
                               "z.write(sys.argv[2],'x.qnl')\n"
                               "z.write(sys.argv[3],'x.qzp')\n"
                               "z.writestr('/abs/x.lcp','abs')\n"
                               "z.writestr('C:\\\\..\\\\x.lcp','drive')\n"
                               "z.writestr('a/../../y','up')\n"
                               "z.writestr('../land.lcp','land')\n"
                               "z.writestr('/abs/..','dots')\n"
                               "z.close()\n";
    WriteFile(folder.File("make.py"), script);
    ASSERT_EQ(std::system(("python3 '" + folder.File("make.py") + "' '" + archive + "' '" +
                           folder.File("hostile.qnl") + "' '" + ProjectZipPath(project) + "'")
                              .c_str()),
              0);
    // Taken from the parent, so it covers both D and the files next to it.
    const auto before = testfiles::FolderContents(parent);
    // D holds a file named like a member: the extraction asks first, and a No writes nothing.
    ui->Clear();
    ui->messageAnswers.push_back(platform::MsgResult::No);
    EXPECT_TRUE(ExtractProjectArchive(archive, d, nullptr).cancelled);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // Existing files are looked up by the name a member would get in D, so "../land.lcp" is
    // reported as land.lcp.
    EXPECT_EQ(ui->Messages()[0], d + " already holds files of the names the archive extracts:\n    land.lcp\n"
                                     "\nReplace them with the archive's files?");
    EXPECT_EQ(testfiles::FolderContents(parent), before);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    const ArchiveExtraction result = ExtractProjectArchive(archive, d, nullptr);
    ASSERT_EQ(result.projectPath, d + "/x.qnl");
    // Not const, because the map's operator[] used below needs a map it may change.
    auto after = testfiles::FolderContents(parent);
    // Inside D: the project, its data zip and the landscape that replaced the link.
    EXPECT_EQ(after["D/land.lcp"], "land");
    // Would read "land" if the member had been written through the link.
    EXPECT_EQ(ReadFile(parent + "/victim.txt"), "keep");
    EXPECT_EQ(ReadFile(parent + "/x.lcp"), "outside");
    for (const auto& [name, bytes] : after)
        if (name.rfind("D/", 0) != 0 && name != "D") {
            // A new file outside D makes at() throw, which fails the test just as changed bytes
            // do.
            EXPECT_EQ(before.at(name), bytes) << name;
        }
    const std::vector<std::string> lines = Lines(ReadFile(result.projectPath));
    EXPECT_EQ(lines[1], d + "/land.lcp");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(".."), std::string::npos) << line;

    // No project member: the command says so.
    const std::string empty = folder.File("empty.qza");
    {
        platform::ZipArchive zip;
        ASSERT_TRUE(zip.Open(empty, platform::ZipArchive::Mode::Create));
        // The single project member lies in a parent folder by its name, so it does not count as
        // the archive's project.
        zip.AddEntry("../only.qnl", std::string("x"));
        ASSERT_TRUE(zip.Close());
    }
    ui->Clear();
    EXPECT_TRUE(ExtractProjectArchive(empty, d, nullptr).projectPath.empty());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error extracting project file from archive."});
}

namespace {
// Answers lookups from a set of member names; records what was extracted.
struct FakeHost : ArchiveWalkHost {
    // Names are matched exactly as they stand in the archive, backslashes and drive letters
    // included.
    std::set<std::string> members;
    std::vector<std::string> extracted, messages;
    bool Extract(const std::string& name) override {
        // A name not in the set fails without being recorded, so extracted lists the successful
        // lookups in the order they were made.
        if (!members.count(name))
            return false;
        extracted.push_back(name);
        return true;
    }
    void Message(const std::string& text) override { messages.push_back(text); }
    bool Stopped() const override { return false; }
};
} // namespace

TEST(ArchiveWalk, VersionGatesAndMissingMembers) {
    // A version 10 run: no weather-stream lines and no fire-growth block.
    const std::vector<std::string> v10 = {
        "Quenlor5 Project File Version 10", "C:\\data\\land.lcp", "layout", "0", "0", "0", "0", "1", "Area",
        "extent", "0", "1",
        // run
        "Run", "C:\\data\\moist.fms", "", "", "", "", "", "basic", "5.tmp", "6.tmp", "90", "diurnal", "date",
        "0 -1", "outputs", "outputs2", "0", "refs", "refs2", "mtt", "C:\\data\\missing.shp", "style",
        "C:\\data\\bar.shp", "barrier style", "spot", "nine", "", "treat", "", "style", "", "0 -1", "0 -1",
        "0 0", "0 0", "0 0", "0 0", "0", "0", "0", "0", "0", "0",
        // relief and view
        "0 315 0.5", "view"};
    FakeHost host;
    host.members = {"x.qzp", "C:\\data\\land.lcp", "C:\\data\\bar.shp", "C:\\data\\bar.dbf"};
    const auto out = WalkArchivedProject(v10, "x.qnl", "/D", host);
    // The walk gives one line out for each line in, so an index into v10 finds the same line in
    // the result.
    ASSERT_EQ(out.size(), v10.size());
    // The Windows path is split at its backslashes, whatever platform the test runs on.
    EXPECT_EQ(out[1], "/D/land.lcp");
    EXPECT_EQ(out[13], "/D/moist.fms"); // not archived, still rewritten
    EXPECT_EQ(out[20], "5.tmp");        // a data-zip member stays
    EXPECT_EQ(out[32], "");             // a missing ignition file
    EXPECT_EQ(out[34], "/D/bar.shp");
    EXPECT_EQ(out.back(), "view");
    // The data zip comes first, under the project's name with its own extension, then the files in
    // project order. There is no bar.shx to find, and that stops nothing.
    EXPECT_EQ(host.extracted, (std::vector<std::string>{"x.qzp", "C:\\data\\land.lcp", "C:\\data\\bar.shp",
                                                        "C:\\data\\bar.dbf"}));

    // A version 13 run ends after its spot block.
    std::vector<std::string> v13 = v10;
    v13[0] = "Quenlor5 Project File Version 13";
    // Version 13 has two more lines before "5.tmp", at index 20, so the stream file takes that
    // index and the rest moves down by two.
    v13.insert(v13.begin() + 20, {"C:\\data\\w.wxs", "1"});
    // Measured after the first insert, which shifts everything behind it. It leaves the relief and
    // view lines, the last two, behind the block added next.
    const size_t tail = v13.size() - 2;
    v13.insert(v13.begin() + static_cast<long>(tail),
               {"fg1", "fg2", "", "s", "", "s", "", "0", "0 0", "0 0"});
    FakeHost host13;
    host13.members = host.members;
    const auto out13 = WalkArchivedProject(v13, "x.qnl", "/D", host13);
    ASSERT_EQ(out13.size(), v13.size());
    EXPECT_EQ(out13[20], "/D/w.wxs");
    // The walk goes by position, so the view line arriving unchanged at the end shows that it kept
    // in step through the added lines.
    EXPECT_EQ(out13.back(), "view");

    // Missing data zip and missing landscape: messages, the rest copied.
    FakeHost none;
    // Without the data zip the walk gives up at once: the lines come back unchanged, and the
    // landscape, missing as well, gets no message of its own.
    EXPECT_EQ(WalkArchivedProject(v10, "x.qnl", "/D", none), v10);
    EXPECT_EQ(none.messages, std::vector<std::string>{"ERROR: Could not find qzp file in archive"});
    FakeHost noLandscape;
    noLandscape.members = {"x.qzp"};
    // With the data zip found, the walk gets as far as the landscape and gives up there, again
    // leaving the lines as they were.
    EXPECT_EQ(WalkArchivedProject(v10, "x.qnl", "/D", noLandscape), v10);
    EXPECT_EQ(noLandscape.messages, std::vector<std::string>{"ERROR: Could not find lcp file in archive"});
}

TEST(ArchiveList, CompanionRules) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    CQNL4Doc doc;
    // The landscape fields are set by hand instead of loading, so the landscape file need not be a
    // real raster.
    doc.LandscapeLoaded = true;
    doc.LandscapeFile = folder.File("hills.tiff");
    WriteFile(doc.LandscapeFile, "t");
    WriteFile(folder.File("hills.tif.aux.xml"), "a");
    WriteFile(folder.File("p.qnl"), "p");
    std::vector<std::string> missing;
    const auto files = ListProjectArchiveFiles(doc, folder.File("p.qnl"), missing);
    ASSERT_EQ(files.size(), 4u);
    // The companion is found under .tif although the landscape ends in .tiff, so both spellings
    // have to be tried.
    EXPECT_EQ(files[3].member, folder.File("hills.tif.aux.xml"));
    EXPECT_EQ(missing, std::vector<std::string>{});
}

namespace {

// No step is numbered -1, so by default the hook lets every step pass.
int killAtStep = -1;
void KillAt(int step) {
    // SIGKILL cannot be caught: no destructor or cleanup code runs, and the files stay exactly as
    // they were at that step.
    if (step == killAtStep)
        ::raise(SIGKILL);
}

// Extracts the archive into folder in a child killed at the commit step given; true when killed.
bool ExtractInChild(const std::string& archive, const std::string& folder, int step) {
    // The step and the hook are set in the child's copy of memory, so the parent can go on calling
    // the same code without being killed.
    const pid_t child = ::fork();
    if (child == 0) {
        killAtStep = step;
        platform::CommitStepHook = KillAt;
        ::_exit(ExtractProjectArchive(archive, folder, nullptr).projectPath.empty() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ends by itself, with success or not, gives false; the caller takes that as
    // having passed the last step.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// An extraction killed before its list of moves is written or after any of its moves leaves, once
// the next start has cleaned up, every file of the archive in the folder or none of the ones it
// made; the user's own files stay as they were.
TEST_F(ProjectArchiveTest, AKillDuringAnExtractionLeavesAllOfItsFilesOrNone) {
    // A project of its landscape alone keeps the count of kills small: the project, its data zip,
    // the landscape and its projection.
    CQNL4Doc small;
    ASSERT_EQ(small.LoadLandscape(src + "/land.lcp"), 0);
    const std::string smallProject = src + "/small.qnl";
    ASSERT_TRUE(SaveProject(small, smallProject, nullptr));
    const std::string archive = folder.File("small.qza");
    std::vector<std::string> missing;
    std::string error;
    bool cancelled = false;
    ASSERT_TRUE(WriteProjectArchive(small, smallProject, archive, nullptr, missing, error, cancelled))
        << error;
    const std::string d = folder.File("unpacked");
    // Each round starts from the same two files of the user. One has "~tmp" in its name, and the
    // cleanup must not take it for a temporary file of its own.
    const auto reset = [&] {
        fs::remove_all(d);
        fs::create_directories(d);
        WriteFile(d + "/mine.txt", "mine");
        WriteFile(d + "/notes~tmp20241215.txt", "mine too");
    };
    reset();
    // This and the contents after an undisturbed extraction are the two states allowed after a
    // kill.
    const auto none = testfiles::FolderContents(d);
    ASSERT_FALSE(ExtractProjectArchive(archive, d, nullptr).projectPath.empty());
    const auto all = testfiles::FolderContents(d);
    ASSERT_EQ(all.size(), none.size() + 4);
    int step = 0;
    // The loop has no fixed end: it runs until a step number lies beyond the last commit step and
    // the child finishes.
    for (;; ++step) {
        reset();
        const bool killed = ExtractInChild(archive, d, step);
        // Stands in for the next start of the program: it finishes the moves that a killed child
        // had already listed. The folder may only be compared after it.
        platform::FinishRecordedSaves();
        const auto after = testfiles::FolderContents(d);
        EXPECT_TRUE(after == none || after == all) << "step " << step << ": " << after.size() << " files";
        // Step 0 comes before the list of moves is written, so nothing can be finished and the
        // folder goes back. From step 1 on the list exists, and the files must all arrive.
        EXPECT_EQ(after == all, step >= 1) << "step " << step;
        // With four files there are 4 + 2 = 6 steps, numbered 0 to 5. Step 6 is the first that
        // kills nothing, so the loop leaves with step at 6.
        if (!killed)
            break;
    }
    // Before the list of moves, before each file of the archive and the project, and after the last.
    EXPECT_EQ(step, static_cast<int>(all.size() - none.size()) + 2);
}
