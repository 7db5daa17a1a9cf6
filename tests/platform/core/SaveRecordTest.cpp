#include "platform/core/WorkFiles.h"

#include "KilledSaves.h"
#include "TempDir.h"
#include "tests/support/PermissionsObeyed.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace platform;
using namespace killedsaves;
using testing_core::TempDir;

namespace {

const std::map<std::string, std::string> savedWhole{{"a.lcp", "new"}, {"a.prj", "new"}};

std::string LogText() {
    std::string text;
    for (const std::string& line : logLines)
        text += line + "\n";
    return text.empty() ? "nothing" : text;
}

} // namespace

// A save killed between its moves whose own files the next start (or open) cannot read, by a
// permission or an I/O error, keeps its set (the only copy of its other new file) and its note,
// said once with the reason, and is finished once they read again. Only an owner file read whole
// that holds another secret makes the set not this program's, left as it is.
TEST(FinishRecordedSaves, ASetWhoseOwnFilesCannotBeReadKeepsItsSetAndNote) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Changes what the clean-up reads in the folder (fire) or its set; the answer puts it back.
        std::function<std::function<void()>(const std::string& fire, const std::string& set)> damage;
        bool atAnOpen; // tried at an open too (one that cannot enter the folder cannot open there)
        std::vector<std::string> said; // in the one line of the log
        bool kept;
    };
    const auto unreadable = [](const std::string& path, fs::perms restore) {
        fs::permissions(path, fs::perms::none);
        return [path, restore] { fs::permissions(path, restore); };
    };
    const std::vector<Case> cases = {
        {"its owner file unreadable by mode",
         [&](const std::string&, const std::string& set) {
             return unreadable(set + "/owner", fs::perms::owner_read | fs::perms::owner_write);
         },
         true,
         {"owner file", "Permission denied"},
         true},
        {"its temporary folder unreadable by mode",
         [&](const std::string&, const std::string& set) { return unreadable(set, fs::perms::owner_all); },
         true,
         {"Permission denied"},
         true},
        {"the saved folder unreadable by mode",
         [&](const std::string& fire, const std::string&) { return unreadable(fire, fs::perms::owner_all); },
         false,
         {"Permission denied"},
         true},
        {"the folder above the saved one unreadable by mode",
         [&](const std::string& fire, const std::string&) {
             return unreadable(fs::path(fire).parent_path().string(), fs::perms::owner_all);
         },
         false,
         {"Permission denied"},
         true},
        {"its owner file read whole, holding another secret",
         [](const std::string&, const std::string& set) {
             std::string secret = testing_core::ReadBytes(set + "/owner");
             secret[0] = secret[0] == 'a' ? 'b' : 'a';
             testing_core::WriteBytes(set + "/owner", secret);
             return [] {};
         },
         true,
         {"Left as it is: ", "(not the folder this program made there)"},
         false},
    };
    for (const Case& c : cases)
        for (const bool byStart : {true, false}) {
            if (!byStart && !c.atAnOpen)
                continue;
            const std::string what = std::string(c.what) + (byStart ? ", at the start" : ", at an open");
            TempDir state, top;
            SetWorkRecordFolder(state / "record");
            const std::string fire = top / "fire";
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            const std::string set = SetFolderIn(fire);
            ASSERT_EQ(testing_core::ReadBytes(fire + "/a.lcp") + testing_core::ReadBytes(fire + "/a.prj"),
                      "newold")
                << what;
            const std::function<void()> restore = c.damage(fire, set);
            const auto before = Tree(fire);
            logLines.clear();
            SetWorkFilesLog(Collect);
            {
                const testsupport::PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed());
                for (int again = 0; again < 2; ++again)
                    if (byStart)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
            }
            SetWorkFilesLog(nullptr);
            restore();
            EXPECT_EQ(Notes(), c.kept ? 1 : 0) << what;
            std::vector<std::string> said = c.said;
            said.push_back(c.kept ? "Kept for later: a save in " + fire + " " : set);
            EXPECT_EQ(logLines.size(), 1u) << what << ": " << LogText();
            EXPECT_EQ(LinesWith(said), 1u) << what << ": " << LogText();
            if (!c.kept) {
                EXPECT_EQ(Tree(fire), before) << what;
                SetWorkRecordFolder({});
                continue;
            }
            EXPECT_EQ(Tree(fire), before) << what;
            FinishRecordedSaves();
            EXPECT_EQ(Tree(fire), savedWhole) << what;
            EXPECT_EQ(Notes(), 0) << what;
            SetWorkRecordFolder({});
        }
}

// The start leaves a note of a later version of the program (as an earlier version finds this
// one's) for the version that wrote it, said once, with its set; so it does a note it cannot read
// now. A note of its own or an earlier version that is damaged names nothing it could settle, and
// goes as before.
TEST(FinishRecordedSaves, ANoteOfALaterVersionIsLeftForIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& note)> change;
        const char* said; // in the one line of the log; none when the note goes
    };
    const auto header = [](const std::string& note, const std::string& line, const std::string& more) {
        std::string text = testing_core::ReadBytes(note);
        text.replace(0, text.find('\n'), line);
        testing_core::WriteBytes(note, text + more);
    };
    const std::vector<Case> cases = {
        {"version 6", [&](const std::string& note) { header(note, "quenlor6 work set 6", "\nmore"); },
         "is of a later version of this program"},
        {"version 12", [&](const std::string& note) { header(note, "quenlor6 work set 12", ""); },
         "is of a later version of this program"},
        {"unreadable by mode", [](const std::string& note) { fs::permissions(note, fs::perms::none); },
         "cannot be read: Permission denied"},
        {"version 6 with a letter after it",
         [&](const std::string& note) { header(note, "quenlor6 work set 6a", ""); }, nullptr},
        {"this version's, damaged",
         [](const std::string& note) {
             std::string text = testing_core::ReadBytes(note);
             text.erase(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n'));
             testing_core::WriteBytes(note, text);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string fire = top / "fire";
        fs::create_directory(fire);
        SaveOldThenKilledNew(fire, 2);
        ASSERT_EQ(Notes(), 1) << c.what;
        std::string note;
        for (const auto& entry : fs::directory_iterator(state / "record"))
            if (entry.path().extension() == ".set")
                note = entry.path().string();
        const std::string whole = testing_core::ReadBytes(note);
        c.change(note);
        const std::string changed = testing_core::ReadBytes(note);
        const auto before = Tree(fire);
        logLines.clear();
        SetWorkFilesLog(Collect);
        {
            const testsupport::PermissionsObeyed obeyed;
            ASSERT_TRUE(obeyed.Obeyed());
            for (int again = 0; again < 2; ++again)
                FinishRecordedSaves();
        }
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Tree(fire), before) << c.what;
        if (!c.said) {
            EXPECT_EQ(Notes(), 0) << c.what;
            SetWorkRecordFolder({});
            continue;
        }
        std::error_code gone;
        fs::permissions(note, fs::perms::owner_read | fs::perms::owner_write, gone);
        EXPECT_EQ(testing_core::ReadBytes(note), changed) << c.what;
        EXPECT_EQ(logLines.size(), 1u) << c.what << ": " << LogText();
        EXPECT_EQ(LinesWith({"Kept for later: ", note, c.said}), 1u) << c.what << ": " << LogText();
        // The version that knows it finishes the save.
        testing_core::WriteBytes(note, whole);
        FinishRecordedSaves();
        EXPECT_EQ(Tree(fire), savedWhole) << c.what;
        EXPECT_EQ(Notes(), 0) << c.what;
        SetWorkRecordFolder({});
    }
}
