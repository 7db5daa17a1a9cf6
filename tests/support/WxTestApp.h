#pragma once
// The main program started inside a window test's own process on a (virtual) display: a fresh
// folder for its storage and temporary files, the start itself with a landscape on the command
// line, and the event pumping and assertion reporting every such test needs.

#include "Quenlor6/app/ui/QNL4App.h"
#include "platform/core/Paths.h"
#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/init.h>

namespace wxtest {

// A new folder /tmp/<prefix>-XXXXXX holding the program's "app" and "temp" folders.
inline std::string MakeTestRoot(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    for (const char* folder : {"app", "temp"})
        std::filesystem::create_directories(pattern + "/" + folder);
    return pattern;
}

// Starts the program once per process with the landscape (if any) on its command line, its folders below
// root and its data from the build; wx assertions fail the test from its start on. Wrap the call in
// ASSERT_NO_FATAL_FAILURE.
inline void StartApp(const std::string& root, const std::string& landscape, CQNL4App*& app) {
    static int argc = 2;
    static std::string arg0 = "Quenlor6";
    static std::string arg1;
    arg1 = landscape;
    argc = landscape.empty() ? 1 : 2; // no file: the program starts with a new project
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    app = &wxGetApp();
    app->Folders.ProgramFolder = platform::ProgramFolder();
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    app->Folders.DataFolder = build ? std::string(build) + "/share/quenlor6" : std::string();
    app->Folders.AppFolder = root + "/app";
    app->Folders.TempFolder = root + "/temp";
    app->FoldersGiven = true;
    app->ShowSplash = false;
    wxSetAssertHandler(FailOnAssert); // the start itself included
    ASSERT_TRUE(wxTheApp->CallOnInit());
}

} // namespace wxtest
