#include "Skyfetch/ui/SkyfetchApp.h"

#include "Skyfetch/WxRequest.h"
#include "Skyfetch/ui/FetchProgressDialog.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/wx/Termination.h"
#include "platform/wx/TurnWaitWindow.h"
#include "platform/wx/WxUi.h"

#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/utils.h>

wxIMPLEMENT_APP_NO_MAIN(CSkyfetchApp);

std::string CSkyfetchApp::LoadToken(const std::string& appFolder, const std::string& installedToken) {
    if (!platform::CreateFolders(appFolder))
        return installedToken;
    const std::string path = platform::JoinPath(appFolder, "Skyfetch.cfg");
    wxFileConfig profile("Skyfetch", wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                         wxCONFIG_USE_LOCAL_FILE);
    // The file holds a secret: only its owner may read it.
    profile.SetUmask(0077);
    wxString token;
    if (profile.Read("Token", &token) && !token.empty())
        return std::string(token.utf8_str());
    if (!installedToken.empty()) {
        profile.Write("Token", wxString::FromUTF8(installedToken));
        profile.Flush();
    }
    return installedToken;
}

bool CSkyfetchApp::OnInit() {
    SetAppName("Skyfetch");
    // Boxes of the shared code are captioned with this program's name.
    platform::SetProgramName("Skyfetch");
    wxInitAllImageHandlers();
    if (!foldersGiven) {
        dataFolder = platform::JoinPath(platform::DataFolder(), "skyfetch");
        appFolder = platform::ApplicationFolder("skyfetch");
        const std::string own = platform::JoinPath(appFolder, "Skyfetch.xml");
        configPath = platform::FileExists(own) ? own : platform::JoinPath(dataFolder, "Skyfetch.xml");
    }
    ui = std::make_unique<platform::WxUi>([this]() -> wxWindow* { return mainDialog; });
    platform::SetUi(ui.get());
    platform::InstallTurnWaitWindow();
    // A termination request (a log-out) ends an open box as its Cancel would and a running request
    // as Cancel does, start-up's station list included, then closes the main dialog from the main
    // loop.
    platform::InstallTerminationHandling([this] {
        if (mainDialog)
            mainDialog->Close(true);
        else
            ExitMainLoop();
    });
    OpenMainDialog();
    return true;
}

void CSkyfetchApp::OpenMainDialog() {
    SkyfetchSetup setup;
    setup.dataFolder = dataFolder;
    setup.appFolder = appFolder;
    setup.configPath = configPath;
    setup.userConfigPath = platform::JoinPath(appFolder, "Skyfetch.xml");
    setup.settings = ReadSkyfetchSettings(configPath);
    setup.sources = ReadSources(configPath);
    // The token lives in the tool's own settings, never in the installed file.
    for (WxSource& source : setup.sources)
        if (source.sourceid == WxSourceSynoptic)
            source.token = LoadToken(appFolder, source.token);

    // The station list of an earlier run is never used.
    const std::string stationsPath = platform::JoinPath(appFolder, SynopticStationsFileName);
    platform::RemoveFile(stationsPath);
    const WxSource* synoptic = FindLastSource(setup.sources, WxSourceSynoptic);
    if (refreshStations && synoptic && !synoptic->token.empty() && !synoptic->connecturl.empty()) {
        // Before any window of the tool: the progress dialog has no owner.
        WxRequest request;
        request.source = synoptic;
        request.outputPath = stationsPath;
        request.httpOptions.caFile = setup.settings.caFile;
        request.httpOptions.connectTimeoutSeconds = 20;
        request.httpOptions.timeoutSeconds = 120;
        platform::CreateFolders(appFolder);
        FetchProgressDialog progress(nullptr, request);
        if (progress.Run([&request] { return request.DownloadStationList(); }) == 1)
            setup.stationsRefreshed = true;
        else if (!request.cancelled)
            platform::GetUi().Message(StationListNotRefreshedMessage(
                                          request.message.empty() ? "No reason was given." : request.message,
                                          platform::JoinPath(appFolder, "WxStations.csv")),
                                      "Skyfetch");
    } else if (!refreshStations) {
        setup.stationsRefreshed = platform::FileExists(stationsPath);
    }

    helpBaseUrl = ReadSkyfetchHelpUrl(platform::JoinPath(dataFolder, "OnlineHelpURL.txt"), helpBaseUrl);
    setup.helpBaseUrl = helpBaseUrl;

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i].utf8_str());
    setup.extent = ParseExtentArguments(arguments);

    mainDialog = new CSkyfetchDlg(nullptr, std::move(setup));
    mainDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == mainDialog)
            mainDialog = nullptr;
        event.Skip();
    });
    CSkyfetchDlg* opened = mainDialog;
    mainDialog->Bind(wxEVT_CLOSE_WINDOW, [opened](wxCloseEvent&) { opened->Destroy(); });
    SetTopWindow(mainDialog);
    mainDialog->Show();
}

CSkyfetchApp::~CSkyfetchApp() {
    // Without an exit (start-up ended early, a test), a later request must not reach this object.
    platform::EndTerminationHandling();
}

int CSkyfetchApp::OnExit() {
    platform::EndTerminationHandling();
    platform::SetUi(nullptr);
    return wxApp::OnExit();
}

int RunSkyfetch(int argc, char** argv) {
    return wxEntry(argc, argv);
}
