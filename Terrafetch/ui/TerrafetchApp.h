#pragma once
// The tool's application object: finds its folders and online-help address, installs the Ui
// seam and shows the main dialog; the program ends when the dialog closes, which a termination
// request (a log-out) does as the user would.

#include "Terrafetch/ui/TerrafetchDlg.h"

#include <memory>
#include <string>

#include <wx/app.h>

namespace platform {
class Ui;
}

class CTerrafetchApp : public wxApp {
public:
    ~CTerrafetchApp() override;
    bool OnInit() override;
    int OnExit() override;

    // The folders; set before OnInit to override the defaults (tests).
    TerrafetchFolders folders;
    bool foldersGiven = false;
    std::string helpBaseUrl = "https://help.quenlor.org/quenlor6/";
    CTerrafetchDlg* mainDialog = nullptr;

    // The default folders: data from the install, logs and history in the user's folder, and
    // the configuration from the user's folder when a copy lies there.
    static TerrafetchFolders DefaultFolders();
    void ReadOnlineHelpUrl();

private:
    std::unique_ptr<platform::Ui> ui;
};

wxDECLARE_APP(CTerrafetchApp);

int RunTerrafetch(int argc, char** argv);
