#include "Terrafetch/ui/TerrafetchApp.h"

#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/wx/Termination.h"
#include "platform/wx/TurnWaitWindow.h"
#include "platform/wx/WxUi.h"

#include <wx/image.h>

wxIMPLEMENT_APP_NO_MAIN(CTerrafetchApp);

TerrafetchFolders CTerrafetchApp::DefaultFolders() {
    TerrafetchFolders result;
    result.dataFolder = platform::JoinPath(platform::DataFolder(), "terrafetch");
    result.appFolder = platform::ApplicationFolder("terrafetch");
    const std::string own = platform::JoinPath(result.appFolder, "Terrafetch.xml");
    result.configPath =
        platform::FileExists(own) ? own : platform::JoinPath(result.dataFolder, "Terrafetch.xml");
    return result;
}

void CTerrafetchApp::ReadOnlineHelpUrl() {
    helpBaseUrl =
        ::ReadTerrafetchHelpUrl(platform::JoinPath(folders.dataFolder, "OnlineHelpURL.txt"), helpBaseUrl);
    folders.helpBaseUrl = helpBaseUrl;
}

bool CTerrafetchApp::OnInit() {
    SetAppName("Terrafetch");
    // Boxes of the shared code are captioned with this program's name.
    platform::SetProgramName("Terrafetch");
    wxInitAllImageHandlers();
    if (!foldersGiven)
        folders = DefaultFolders();
    ReadOnlineHelpUrl();
    ui = std::make_unique<platform::WxUi>([this]() -> wxWindow* { return mainDialog; });
    platform::SetUi(ui.get());
    platform::InstallTurnWaitWindow();
    // A termination request (a log-out) ends an open box as its Cancel would and a running job as
    // Cancel does, then closes the main dialog from the main loop.
    platform::InstallTerminationHandling([this] {
        if (mainDialog)
            mainDialog->Close(true);
        else
            ExitMainLoop();
    });
    mainDialog = new CTerrafetchDlg(nullptr, folders);
    mainDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == mainDialog)
            mainDialog = nullptr;
        event.Skip();
    });
    SetTopWindow(mainDialog);
    mainDialog->Show();
    return true;
}

CTerrafetchApp::~CTerrafetchApp() {
    // Without an exit (start-up ended early, a test), a later request must not reach this object.
    platform::EndTerminationHandling();
}

int CTerrafetchApp::OnExit() {
    platform::EndTerminationHandling();
    platform::SetUi(nullptr);
    return wxApp::OnExit();
}

int RunTerrafetch(int argc, char** argv) {
    return wxEntry(argc, argv);
}
