#pragma once
// The tool's main window: the box (typed, stepped, drawn on the map or loaded from the history),
// the destination, version, resolution and fuelbed choice; it checks the request, runs the job
// under the progress dialog, reports the outcome, writes the two logs and the history.

#include "Terrafetch/History.h"
#include "Terrafetch/JobProcedure.h"
#include "Terrafetch/TerrafetchConfig.h"

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

class CLandscapeJob;
class CNumSpinCtrl;
class CWebBrowser;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxTextCtrl;

// Where the tool finds its files.
struct TerrafetchFolders {
    std::string dataFolder; // configuration, map page, online-help address (read only)
    std::string appFolder;  // logs and history
    std::string configPath; // the configuration file read
    std::string helpBaseUrl;
};

class CTerrafetchDlg : public wxDialog {
public:
    enum {
        IDD = 102,
        IDC_NORTH = 1002,
        IDC_NORTH_SPIN = 1003,
        IDC_SOUTH = 1004,
        IDC_SOUTH_SPIN = 1005,
        IDC_WEST = 1006,
        IDC_WEST_SPIN = 1007,
        IDC_EAST = 1008,
        IDC_EAST_SPIN = 1009,
        IDC_FETCH = 1011,
        IDC_DESTINATION = 1012,
        IDC_BROWSE = 1013,
        IDC_VERSION = 1014,
        IDC_FCCS = 1015,
        IDC_OPEN_FILE = 1022,
        IDC_HISTORY = 1026,
        IDC_MAP = 1029,
        IDC_HELP = 1032,
        IDC_RESOLUTION = 1033,
        IDC_ABOUT = 1034,
    };

    CTerrafetchDlg(wxWindow* parent, TerrafetchFolders folders);
    ~CTerrafetchDlg() override;

    void OnBrowseDestination();
    void OnFetchLandscape();
    void OnOpenFile();
    void OnViewHistory();
    void OnHelpButton();
    void OnAbout();
    void OnMapMessage(const std::string& json);
    void DrawExtentOnMap();
    // Puts a history job back into the controls and onto the map.
    void ApplyHistoryJob(const HistoryJob& job);
    // The destination, as the "..." button would set it.
    void SetDestination(const std::string& path);

    const TerrafetchConfig& Config() const { return config; }
    // The service addresses in use (a test points them at its own stand-in).
    void SetServiceAddresses(const std::string& connectUrl, const std::string& submitUrl,
                             const std::string& statusUrl);
    const TerrafetchFolders& Folders() const { return folders; }
    CWebBrowser* Browser() const { return browser; }
    std::string HistoryPath() const;
    const std::string& LastSavedFile() const { return lastSavedFile; }
    // The last job's outcome, -1 before the first job.
    int LastOutcome() const { return lastOutcome; }

private:
    void ReadConfiguration();
    void OnBrowserCreated();
    void OnMapLoaded();
    void AppendHistory();
    void WriteLogs(const CLandscapeJob& job);
    void RefreshCheckBox();
    int SelectedVersionIndex() const;
    void SetSpin(CNumSpinCtrl& spin, double value);

    // How long typing in a coordinate must pause before the map follows.
    static constexpr int DrawDelayMilliseconds = 400;

    TerrafetchFolders folders;
    TerrafetchConfig config;
    std::string destinationPath;
    int includeFccs = 0;
    std::string lastSavedFile;
    int lastOutcome = -1;
    // A cancelled job's cancel request and partial download, finished after its box has closed.
    JobCleanup jobCleanup;

    wxTextCtrl* northEdit = nullptr;
    wxTextCtrl* southEdit = nullptr;
    wxTextCtrl* eastEdit = nullptr;
    wxTextCtrl* westEdit = nullptr;
    std::unique_ptr<CNumSpinCtrl> northSpin, southSpin, eastSpin, westSpin;
    wxTextCtrl* destinationEdit = nullptr;
    wxChoice* versionList = nullptr;
    wxChoice* resolutionList = nullptr;
    wxCheckBox* fccsCheck = nullptr;
    wxButton* openFileButton = nullptr;
    wxPanel* mapArea = nullptr;
    CWebBrowser* browser = nullptr;
    wxTimer drawTimer;
};

// The about box: program name, version, build date and credits.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
