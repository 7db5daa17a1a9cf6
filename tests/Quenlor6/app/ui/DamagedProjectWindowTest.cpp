// The program started with a damaged project on its command line, one start per damage (each in a
// process of its own): it stays open, shows one message naming what was lost, and a Save over a
// project it opened with losses asks first, leaving the files as they were on No.

#include "DocFixtures.h"

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WxTestApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Every message box the program shows, read and answered (OK, or No to a question).
class MessageBoxes : public wxModalDialogHook {
public:
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(box->GetMessage().utf8_string());
        return box->HasFlag(wxYES_NO) ? wxID_NO : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

struct Damage {
    const char* name;
    const char* named; // in the one message
    bool opens;        // the project opens with what is left (else the program has a new project)
};

const std::vector<Damage> Damages = {
    {"truncated", "cut short", true},
    {"missing-landscape", "land.lcp", false},
    {"missing-data", "roads.shp", true},
    {"cut-data-zip", "proj.qzp", true},
    {"bad-crc", "CRC", true},
    {"no-data-zip", "proj.qzp", true},
    {"unknown-header", "header", false},
};

// A project of a small landscape, two grids and a shapefile, saved by the program's own writer, then
// damaged as the case says.
std::string MakeDamagedProject(const std::string& folder, const std::string& damage) {
    platform::ScopedRecordingUi quiet;
    LcpSpec spec;
    spec.rows = 8;
    spec.columns = 10;
    const std::string landscape = folder + "/land.lcp", project = folder + "/proj.qnl";
    WriteLcp(landscape, spec, [](int band, int row, int column) {
        return band == 3 ? 101 + column % 3 : band == 0 ? 1000 + row * 10 + column : 5;
    });
    CVectorTheme roads;
    EXPECT_EQ(roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}), 1);
    EXPECT_EQ(roads.SaveShapefile(folder + "/roads.shp", ""), 1);
    {
        CQNL4Doc doc;
        EXPECT_EQ(doc.LoadLandscape(landscape), 0);
        for (float base : {2.0f, 40.0f}) {
            std::vector<float> values(80);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = base + static_cast<float>(i % 7);
            auto* grid = new CTheme;
            grid->CreateFromFloatGrid(base < 10 ? "First grid" : "Second grid", 8760, 1000, 30, 30, 8, 10,
                                      -9999.0f, values.data(), 0, 10);
            doc.AddGridTheme(grid);
        }
        auto* vector = new CVectorTheme;
        EXPECT_EQ(vector->LoadShapefile(folder + "/roads.shp", "", false), 1);
        vector->Name = "Roads";
        doc.VectorThemes.push_back(vector);
        EXPECT_TRUE(SaveProject(doc, project, nullptr));
    }
    const std::string zip = ProjectZipPath(project);
    const std::string text = ReadFile(project), data = ReadFile(zip);
    if (damage == "truncated") {
        // A pair saved before the data zip kept its identity, cut after the first grid's line.
        size_t at = 0;
        for (int line = 0; line < 5; ++line)
            at = text.find('\n', at) + 1;
        WriteFile(project, text.substr(0, at));
        platform::ZipArchive z;
        EXPECT_TRUE(z.Open(zip, platform::ZipArchive::Mode::Modify));
        EXPECT_TRUE(z.SetComment(""));
        EXPECT_TRUE(z.Close());
    } else if (damage == "missing-landscape") {
        fs::remove(landscape);
    } else if (damage == "missing-data") {
        fs::remove(folder + "/roads.shp");
    } else if (damage == "cut-data-zip") {
        WriteFile(zip, data.substr(0, data.size() / 2));
    } else if (damage == "bad-crc") {
        platform::ZipArchive z;
        EXPECT_TRUE(z.Open(zip, platform::ZipArchive::Mode::Read));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(z.ReadEntry(0, bytes));
        z.Discard();
        const std::string member(bytes.begin(), bytes.end());
        std::string all = data;
        const size_t at = all.find(member);
        EXPECT_NE(at, std::string::npos);
        all[at + member.size() / 2] ^= 0x55;
        WriteFile(zip, all);
    } else if (damage == "no-data-zip") {
        fs::remove(zip);
    } else if (damage == "unknown-header") {
        WriteFile(project, "Not a project of this program\n" + text.substr(text.find('\n') + 1));
    }
    return project;
}

} // namespace

// One start of the program, with the damage QUENLOR_DAMAGE names; run by the test below.
TEST(DamagedProjectStart, DISABLED_OneDamage) {
    const char* name = std::getenv("QUENLOR_DAMAGE");
    ASSERT_NE(name, nullptr);
    const Damage* damage = nullptr;
    for (const Damage& d : Damages)
        if (d.name == std::string(name))
            damage = &d;
    ASSERT_NE(damage, nullptr) << name;
    const std::string root = wxtest::MakeTestRoot("quenlor6-damaged");
    const std::string project = MakeDamagedProject(root, damage->name);
    const std::string projectBefore = ReadFile(project), zipBefore = ReadFile(ProjectZipPath(project));

    MessageBoxes boxes;
    boxes.Register();
    CQNL4App* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(wxtest::StartApp(root, project, app));
    wxtest::Pump();
    ASSERT_EQ(boxes.texts.size(), 1u) << (boxes.texts.empty() ? "no message" : boxes.texts.back());
    EXPECT_NE(boxes.texts[0].find(damage->named), std::string::npos) << boxes.texts[0];
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    ASSERT_NE(app->GetActiveDocument(), nullptr);

    if (damage->opens) {
        // Save, as the program's command: it asks first, and No keeps both files as they are.
        wxCommandEvent save(wxEVT_MENU, WxId(cmd::FileSave));
        save.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(save);
        wxtest::Pump();
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_NE(boxes.texts[1].find("Save anyway?"), std::string::npos) << boxes.texts[1];
        EXPECT_EQ(ReadFile(project), projectBefore);
        EXPECT_EQ(ReadFile(ProjectZipPath(project)), zipBefore);
    }
    // Closing asks about the unsaved project too; the hook answers it.
    wxEntryCleanup();
    boxes.Unregister();
    fs::remove_all(root);
}

// Every damage, each in a fresh process of this program started on it.
TEST(DamagedProjectStart, EachDamageIsNamedAndTheProgramStaysOpen) {
    for (const Damage& damage : Damages) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QUENLOR_DAMAGE", damage.name, 1);
            execl("/proc/self/exe", "damaged", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=DamagedProjectStart.DISABLED_OneDamage", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << damage.name << ": the start ended with status " << status;
    }
}
