// A start that ends before the preferences were read writes nothing at exit: defaults would
// otherwise replace the user's preferences file.

#include "Quenlor6/app/ui/QNL4App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/init.h>

namespace fs = std::filesystem;

TEST(EarlyExit, NothingIsWrittenBeforeThePreferencesWereRead) {
    char pattern[] = "/tmp/quenlor6-early-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string cfg = root + "/Quenlor6.cfg";
    std::ofstream(cfg) << "the user's own preferences\n";

    int argc = 1;
    std::string arg0 = "Quenlor6";
    char* argv[] = {arg0.data(), nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    CQNL4App& app = wxGetApp();
    app.AppFolder = root;
    EXPECT_FALSE(app.PreferencesRead);
    app.ExitInstance();

    std::ifstream in(cfg);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "the user's own preferences");
    EXPECT_FALSE(fs::exists(root + "/layouts.json"));
    wxEntryCleanup();
    fs::remove_all(root);
}
