#pragma once
// The weather tool's application object: folders, sources, the access token from the tool's own
// settings, the start-up station-list refresh and the command-line extent; the program ends when
// the main dialog closes, which a termination request (a log-out) does as the user would.

#include "Skyfetch/ui/SkyfetchDlg.h"

#include <memory>
#include <string>

#include <wx/app.h>

namespace platform {
class Ui;
}

class CSkyfetchApp : public wxApp {
public:
    ~CSkyfetchApp() override;
    bool OnInit() override;
    int OnExit() override;
    // The main window over the sources of configPath, as at start-up (the station list refreshed
    // first when asked for).
    void OpenMainDialog();

    // Set before OnInit to override the defaults (tests).
    std::string dataFolder;
    std::string appFolder;
    std::string configPath;
    bool foldersGiven = false;
    // The start-up station-list refresh (off in window tests that give their own list).
    bool refreshStations = true;

    std::string helpBaseUrl = "https://help.quenlor.org/quenlor6/";
    CSkyfetchDlg* mainDialog = nullptr;

    // The access token of the station-data API: the setting "Token" of the tool's profile. An
    // installation's "token" attribute seeds it once.
    static std::string LoadToken(const std::string& appFolder, const std::string& installedToken);

private:
    std::unique_ptr<platform::Ui> ui;
};

wxDECLARE_APP(CSkyfetchApp);

int RunSkyfetch(int argc, char** argv);
