/*
 * Runs the landscape download window, where a bounding box from typing, arrow steps, the map or
 * the history is checked, handed to a job and reported on. The edits and their spin controls hold
 * the box; DrawExtentOnMap sends it to the page as scripts, and OnMapMessage brings a box back
 * from the page. OnFetchLandscape copies the settings into a CLandscapeJob, waits for it, then
 * updates the history, the logs and the user. The configuration has to be read before the version
 * list is filled, and the page has to load before a script can draw on it.
 */
#include "Terrafetch/ui/TerrafetchDlg.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/common/ui/PageFit.h"
#include "Terrafetch/LandscapeJob.h"
#include "Terrafetch/ui/HistoryDialog.h"
#include "Terrafetch/ui/JobProgressDialog.h"
#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WriteFailure.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The order matters: row 0 is preselected, and OnFetchLandscape adds a resample parameter only for
// later rows. The texts themselves go into that parameter and into the history.
const char* const Resolutions[] = {"30", "60", "90", "120", "180", "270"};

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// wxString::Trim changes the string in place, hence the copy. Trim(true) cuts the right end and
// Trim(false) the left, so " 47.0 " gives "47.0" and a text of blanks gives an empty string.
std::string Trimmed(const wxString& text) {
    wxString copy = text;
    return Utf8(copy.Trim(true).Trim(false));
}

} // namespace

// Works in a fixed order: controls, layout, configuration, spin ranges, version list, event
// bindings, and the browser last. The controls are children of the dialog, which deletes them;
// only the spin wrappers are owned through unique_ptr.
CTerrafetchDlg::CTerrafetchDlg(wxWindow* parent, TerrafetchFolders tfFolders)
    : wxDialog(parent, IDD, "Terrafetch", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX | wxCLOSE_BOX),
      folders(std::move(tfFolders)) {
    // Takes the members by reference so that one call fills both the edit and its spin control.
    // The spin gets the edit's best height so that the pair lines up.
    auto coordinate = [this](int editId, int spinId, wxTextCtrl*& edit, std::unique_ptr<CNumSpinCtrl>& spin) {
        edit = new wxTextCtrl(this, editId, "", wxDefaultPosition, FromDIP(wxSize(110, -1)));
        spin = std::make_unique<CNumSpinCtrl>();
        spin->Create(this, spinId, wxDefaultPosition, wxSize(-1, edit->GetBestSize().y));
    };
    // wxWidgets tabs through controls in creation order, so this sequence of north, west, east,
    // south also sets the keyboard order.
    coordinate(IDC_NORTH, IDC_NORTH_SPIN, northEdit, northSpin);
    coordinate(IDC_WEST, IDC_WEST_SPIN, westEdit, westSpin);
    coordinate(IDC_EAST, IDC_EAST_SPIN, eastEdit, eastSpin);
    coordinate(IDC_SOUTH, IDC_SOUTH_SPIN, southEdit, southSpin);
    // Read-only because SetDestination may show a shortened path here, which must not be edited or
    // read back as the real one.
    destinationEdit =
        new wxTextCtrl(this, IDC_DESTINATION, "", wxDefaultPosition, FromDIP(wxSize(300, -1)), wxTE_READONLY);
    auto* browse = new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    versionList = new wxChoice(this, IDC_VERSION, wxDefaultPosition, FromDIP(wxSize(220, -1)));
    resolutionList = new wxChoice(this, IDC_RESOLUTION);
    for (const char* resolution : Resolutions)
        resolutionList->Append(resolution);
    fccsCheck = new wxCheckBox(this, IDC_FCCS, "Include FCCS Layer");
    auto* fetch = new wxButton(this, IDC_FETCH, "Terrafetch");
    openFileButton = new wxButton(this, IDC_OPEN_FILE, "Open File");
    auto* history = new wxButton(this, IDC_HISTORY, "View History");
    auto* help = new wxButton(this, IDC_HELP, "Help");
    auto* about = new wxButton(this, IDC_ABOUT, "About");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    mapArea = new wxPanel(this, IDC_MAP, wxDefaultPosition, FromDIP(wxSize(560, 380)), wxBORDER_SUNKEN);

    // The controls stay centred above the map, which takes every change of the window's size.
    auto labelled = [this](const char* label, wxWindow* control, wxWindow* extra, const char* hint) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        if (extra)
            row->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
        if (hint)
            row->Add(new wxStaticText(this, wxID_ANY, hint), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, label));
        column->Add(row);
        return column;
    };
    // Three rows by three columns with spacers in the corners and the middle, so the four fields
    // sit like compass points: north on top, west and east at the sides, south below.
    auto* box = new wxFlexGridSizer(3, 3, 4, 12);
    box->AddSpacer(0);
    box->Add(labelled("North Latitude", northEdit, northSpin->GetSpinButton(), "(e.g. 47.0000)"));
    box->AddSpacer(0);
    box->Add(labelled("West Longitude", westEdit, westSpin->GetSpinButton(), "(e.g. -114.5000)"));
    box->AddSpacer(0);
    box->Add(labelled("East Longitude", eastEdit, eastSpin->GetSpinButton(), "(e.g. -113.5000)"));
    box->AddSpacer(0);
    box->Add(labelled("South Latitude", southEdit, southSpin->GetSpinButton(), "(e.g. 46.0000)"));
    box->AddSpacer(0);

    auto* choices = new wxFlexGridSizer(2, 6, 8);
    choices->Add(new wxStaticText(this, wxID_ANY, "Destination File:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* destination = new wxBoxSizer(wxHORIZONTAL);
    destination->Add(destinationEdit, 1, wxALIGN_CENTER_VERTICAL);
    destination->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    choices->Add(destination, 1, wxEXPAND);
    choices->Add(new wxStaticText(this, wxID_ANY, "TESSAVAL Version:"), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(versionList);
    choices->Add(new wxStaticText(this, wxID_ANY, "Resolution (meters):"), 0, wxALIGN_CENTER_VERTICAL);
    auto* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    resolutionRow->Add(resolutionList, 0, wxALIGN_CENTER_VERTICAL);
    resolutionRow->Add(fccsCheck, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 16);
    choices->Add(resolutionRow);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {fetch, openFileButton, history, help, about, close})
        buttons->Add(button, 0, wxLEFT | wxRIGHT, 3);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 8);
    sizer->Add(choices, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 8);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 8);
    sizer->Add(mapArea, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // Also makes the fitted size the window's minimum, so the user can enlarge the map but not
    // squeeze the controls out of view.
    SetSizerAndFit(sizer);

    // Initialisation: "Open File" off, resolution "30", the configuration, spins, versions, map.
    openFileButton->Disable();
    resolutionList->SetSelection(0);
    // Has to come before the loop over config.versions below and before the map loads, since both
    // take their data from config.
    ReadConfiguration();
    const struct {
        CNumSpinCtrl* spin;
        wxTextCtrl* edit;
        double minimum, maximum;
    } spins[] = {{northSpin.get(), northEdit, 0, 90},
                 {southSpin.get(), southEdit, 0, 90},
                 {eastSpin.get(), eastEdit, -180, -30},
                 {westSpin.get(), westEdit, -180, -30}};
    // Each spin control is tied to its edit before its format and range are set. Latitudes run
    // from 0 to 90 and longitudes from -180 to -30, so western longitudes are entered as negative
    // numbers.
    for (const auto& s : spins) {
        s.spin->SetBuddy(s.edit);
        s.spin->SetDecimals(4);
        s.spin->SetTrimTrailingZeros(false);
        s.spin->SetValueRange(s.minimum, s.maximum, 0.01);
    }
    // The entries are shown in sorted order, so a row number says nothing about the place in
    // config.versions. Each row therefore carries its index as client data, which
    // SelectedVersionIndex reads back. No row is selected here, so that method gives -1 until the
    // user or a history job picks one.
    for (const VersionEntry& entry : SortedVersionEntries(config.versions))
        versionList->Append(wxString::FromUTF8(entry.text),
                            reinterpret_cast<void*>(static_cast<intptr_t>(entry.index)));

    // StartOnce restarts a timer that is already running. With keys at 0 and 300 ms, the first
    // deadline of 400 ms is dropped and the box is drawn once, at about 700 ms.
    for (wxTextCtrl* edit : {northEdit, southEdit, eastEdit, westEdit})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            // The edit's spin control takes the typed value from this event too.
            event.Skip();
            // Typed key by key, the box is drawn and fitted once the edit settles: a fit on every
            // key would leave the map on whichever of them it finished last.
            drawTimer.StartOnce(DrawDelayMilliseconds);
        });
    drawTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DrawExtentOnMap(); });
    // An arrow step writes the edit quietly, then the notification reaches the dialog.
    const auto onSpin = [this](wxSpinEvent& event) {
        event.Skip();
        const int id = event.GetId();
        if (id == IDC_NORTH_SPIN || id == IDC_SOUTH_SPIN || id == IDC_EAST_SPIN || id == IDC_WEST_SPIN)
            DrawExtentOnMap();
    };
    // Spin events travel up to the parent window, so one handler on the dialog serves all four
    // controls and tells them apart by id. It draws at once, without the typing delay.
    Bind(wxEVT_SPIN_UP, onSpin);
    Bind(wxEVT_SPIN_DOWN, onSpin);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); });
    fetch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFetchLandscape(); });
    openFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenFile(); });
    history->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewHistory(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelpButton(); });
    about->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAbout(); });
    // Uses Close so that the button takes the same path as the window's close box. Without its own
    // handler, a wxID_CANCEL button would merely hide a dialog that is not modal.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    // The dialog is the program's main window: closing it ends the program.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });

    // Both callbacks arrive later from the event loop, not during this call. That is why
    // OnBrowserCreated can rely on the browser member being set already.
    browser = FillWithBrowser(
        mapArea, [this](const std::string& json) { OnMapMessage(json); }, [this] { OnBrowserCreated(); });
    FitToWorkArea(this);
}

// Stopping the timer first keeps a pending draw from reaching a destroyed browser. Left to the
// wxWidgets base class, the browser would be deleted only after members such as config and the
// spin controls were gone.
CTerrafetchDlg::~CTerrafetchDlg() {
    drawTimer.Stop();
    // The map goes first, while everything its callbacks reach is whole.
    if (browser)
        browser->Destroy();
}

std::string CTerrafetchDlg::HistoryPath() const {
    return platform::JoinPath(folders.appFolder, "TerrafetchHistory.xml");
}

void CTerrafetchDlg::ReadConfiguration() {
    ReadTerrafetchConfiguration(folders.configPath, config);
}

// Changes only the three service addresses. OnFetchLandscape copies them into each job, so a new
// value counts from the next fetch on.
void CTerrafetchDlg::SetServiceAddresses(const std::string& connectUrl, const std::string& submitUrl,
                                         const std::string& statusUrl) {
    config.connectUrl = connectUrl;
    config.submitUrl = submitUrl;
    config.statusUrl = statusUrl;
}

void CTerrafetchDlg::OnBrowserCreated() {
    // Comes before Navigate so that a dialog raised while the page loads is already swallowed.
    browser->DisableScriptDialogs();
    browser->Navigate(platform::JoinPath(folders.dataFolder, "map2.htm"), [this] { OnMapLoaded(); });
}

// Runs once the navigation has ended, and the browser reports a failed load in the same way.
void CTerrafetchDlg::OnMapLoaded() {
    // The page takes the tile address and attribution as data; it draws coastlines and borders
    // whether or not tiles load.
    browser->ExecuteScript(SetTileLayerScript(config.tileUrl, config.tileAttribution));
    // Catches up on a box entered before the page was ready, since scripts sent without a web view
    // are dropped.
    DrawExtentOnMap();
}

int CTerrafetchDlg::SelectedVersionIndex() const {
    const int selection = versionList->GetSelection();
    if (selection == wxNOT_FOUND)
        return -1;
    // The pointer is not an address but the index itself, stored by the constructor: index 3 is
    // kept as the pointer value 3. It must never be dereferenced or freed.
    return static_cast<int>(
        reinterpret_cast<intptr_t>(versionList->GetClientData(static_cast<unsigned>(selection))));
}

// Keeps the full path in destinationPath and shows a version shortened in the middle to fit the
// edit. Anything that needs the path must use the member, because the edit's text may contain an
// ellipsis. The tooltip shows the path in full.
void CTerrafetchDlg::SetDestination(const std::string& path) {
    destinationPath = path;
    wxClientDC dc(destinationEdit);
    dc.SetFont(destinationEdit->GetFont());
    // Leaves 8 pixels for the margins: a client width of 300 allows 292 for the text. Before
    // layout the width can be zero or less, and the path is then shown whole.
    const int width = destinationEdit->GetClientSize().x - 8;
    const wxString full = wxString::FromUTF8(path);
    destinationEdit->ChangeValue(width > 0 ? wxControl::Ellipsize(full, dc, wxELLIPSIZE_MIDDLE, width)
                                           : full);
    destinationEdit->SetToolTip(full);
}

void CTerrafetchDlg::OnBrowseDestination() {
    platform::FileRequest request;
    request.title = "Destination File";
    request.filter = "Zip Files (*.zip)|*.zip||";
    request.defaultExt = "zip";
    request.initialPath = destinationPath;
    request.overwritePrompt = true;
    // When the user cancels there is no path, and the earlier destination stays.
    if (const auto path = platform::GetUi().SaveFile(request))
        SetDestination(*path);
}

// Gathers the request, has it checked, runs the job under the progress dialog and then reports. A
// failed check ends it before any state of the last download is touched, apart from includeFccs.
void CTerrafetchDlg::OnFetchLandscape() {
    // Taken from the check box now, because both the layer list and the history entry use the
    // member.
    includeFccs = fccsCheck->GetValue() ? 1 : 0;
    BoxRequest request;
    request.west = westSpin->GetValue();
    request.east = eastSpin->GetValue();
    request.north = northSpin->GetValue();
    request.south = southSpin->GetValue();
    request.destinationPath = destinationPath;
    request.versionIndex = SelectedVersionIndex();
    if (const auto message =
            CheckFetch(config, request, platform::JoinPath(folders.appFolder, "Terrafetch.xml"))) {
        platform::GetUi().Message(*message, "Terrafetch");
        return;
    }
    // Stays off unless this job succeeds, so after a failure the button does not offer the file of
    // an earlier fetch.
    openFileButton->Disable();
    // Depends on the check above: a version index of -1 would become a huge number in this cast.
    const LandscapeVersion& version = config.versions[static_cast<size_t>(request.versionIndex)];
    // The job gets its own copies of everything it needs, so its worker has no need to read the
    // controls or config.
    auto job = std::make_unique<CLandscapeJob>();
    job->destinationPath = destinationPath;
    job->south = request.south;
    job->north = request.north;
    job->west = request.west;
    job->east = request.east;
    job->host = config.connectUrl;
    job->statusUrl = config.statusUrl;
    job->submitUrl = config.submitUrl;
    job->caFile = config.caFile;
    job->userAgent = "Terrafetch";
    // Shifting by 20 bits turns megabytes into bytes: 500 becomes 524288000.
    job->maxDownloadBytes = config.downloadLimitMegabytes << 20;
    job->layerList = BuildLayerList(version, includeFccs != 0);
    // Row 0, "30", sends no parameter. Choosing "90" adds "&Resample_Resolution=90".
    if (resolutionList->GetSelection() > 0)
        job->resampleParameter = "&Resample_Resolution=" + Utf8(resolutionList->GetStringSelection());
    {
        // The dialog joins its worker before it returns: the job is ours again afterwards.
        CJobProgressDialog progress(this, *job, "Please Wait..");
        progress.waitMilliseconds = 1000;
        // Points to a member rather than a local, since the cleanup can go on after the progress
        // dialog is gone.
        progress.GetThreadData().cleanup = &jobCleanup;
        progress.DoModal();
    }
    lastOutcome = job->outcome;
    if (job->outcome == OutcomeDownloaded) {
        openFileButton->Enable();
        lastSavedFile = destinationPath;
        AppendHistory();
    }
    // The logs first: the message sends the user to them.
    WriteLogs(*job);
    platform::GetUi().Message(OutcomeMessage(job->outcome, destinationPath, job->failure, folders.appFolder),
                              "Terrafetch");
}

// Stores the coordinates as the text in the edits, and the version and resolution as their list
// texts. ApplyHistoryJob later turns these back into numbers and selections.
void CTerrafetchDlg::AppendHistory() {
    HistoryJob job;
    job.jobDate = HistoryJobDate();
    job.version = Utf8(versionList->GetStringSelection());
    job.resolution = Utf8(resolutionList->GetStringSelection());
    job.destination = destinationPath;
    job.north = Utf8(northEdit->GetValue());
    job.south = Utf8(southEdit->GetValue());
    job.east = Utf8(eastEdit->GetValue());
    job.west = Utf8(westEdit->GetValue());
    job.includeFccs = includeFccs;
    const std::string path = HistoryPath();
    // Cleared first so that the reason given below cannot come from an older, unrelated error.
    errno = 0;
    // The entry is not attempted if the folder cannot be made. The leading :: calls the free
    // function; without it the name would find this method.
    if (!platform::CreateFolders(folders.appFolder) || !::AppendHistory(path, job))
        platform::GetUi().Message(
            platform::Format("Error: the job history could not be saved to\n%s", path.c_str()) + "\n" +
                platform::NotWrittenText(path, platform::WriteFailureReason(path, errno)),
            "Terrafetch");
}

void CTerrafetchDlg::WriteLogs(const CLandscapeJob& job) {
    // Logs are a convenience: a folder that cannot take them is passed over silently.
    platform::CreateFolders(folders.appFolder);
    // Taken once so that both logs of a job carry the same time.
    const std::string now = Utf8(wxDateTime::Now().Format());
    // Without an answer the log says why none came.
    const std::string why = job.failure.empty() ? std::string() : "\r\n" + job.failure;
    WriteResponseLog(platform::JoinPath(folders.appFolder, "lastResponse.log"), now, job.statusResponse,
                     "No status response string" + why);
    WriteResponseLog(platform::JoinPath(folders.appFolder, "outputFile.log"), now,
                     job.outputFileResponse + LeftOutNote(job.leftOutEntries),
                     "No output file response string" + why);
}

// Opens the file of the last successful download, not the current destination, so choosing a new
// destination afterwards does not change what opens.
void CTerrafetchDlg::OnOpenFile() {
    if (lastSavedFile.empty()) {
        platform::GetUi().Message("Lost track of last file I downloaded...", "Terrafetch");
        return;
    }
    platform::ShellOpenOrSay(lastSavedFile);
}

void CTerrafetchDlg::OnHelpButton() {
    // The two parts are joined without a separator, so helpBaseUrl has to end with a slash.
    platform::ShellOpenOrSay(folders.helpBaseUrl + "AnalysisCMDs/Terra_Fetch.htm");
}

void CTerrafetchDlg::OnAbout() {
    CAboutDlg about(this);
    about.ShowModal();
}

void CTerrafetchDlg::OnViewHistory() {
    platform::CreateFolders(folders.appFolder);
    CHistoryDialog history(this, HistoryPath());
    // The controls change only if the user confirmed and a job was chosen; otherwise the current
    // entries stay.
    if (history.ShowModal() == wxID_OK && history.Result())
        ApplyHistoryJob(*history.Result());
}

void CTerrafetchDlg::SetSpin(CNumSpinCtrl& spin, double value) {
    spin.SetValue(value);
}

// Restores all settings of a job but does not start a fetch.
void CTerrafetchDlg::ApplyHistoryJob(const HistoryJob& job) {
    const double north = platform::CAtof(job.north);
    const double south = platform::CAtof(job.south);
    const double east = platform::CAtof(job.east);
    const double west = platform::CAtof(job.west);
    SetSpin(*northSpin, north);
    SetSpin(*southSpin, south);
    SetSpin(*eastSpin, east);
    SetSpin(*westSpin, west);
    // Selects the first row that begins with the stored text, so a history text may be shorter
    // than the list's: "9" would pick "90". An empty text matches row 0, and a text without a
    // match leaves the selection as it was.
    const auto selectPrefix = [](wxChoice* list, const std::string& text) {
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (Utf8(list->GetString(i)).rfind(text, 0) == 0) {
                list->SetSelection(static_cast<int>(i));
                return;
            }
        }
    };
    selectPrefix(versionList, job.version);
    SetDestination(job.destination);
    selectPrefix(resolutionList, job.resolution);
    includeFccs = job.includeFccs;
    // Draws at once from the parsed numbers instead of waiting for the typing timer. The arguments
    // go south, west, north, east, unlike the order used above.
    for (const std::string& script : ExtentScripts(south, west, north, east, 20))
        browser->ExecuteScript(script);
    // Has to follow the assignment of includeFccs, which it copies into the check box.
    RefreshCheckBox();
}

void CTerrafetchDlg::RefreshCheckBox() {
    fccsCheck->SetValue(includeFccs != 0);
}

// Works from the text of the edits, so that a field left blank can be told from a number. If one
// of the four is blank nothing is sent, and whatever the map shows stays.
void CTerrafetchDlg::DrawExtentOnMap() {
    const std::string north = Trimmed(northEdit->GetValue());
    const std::string south = Trimmed(southEdit->GetValue());
    const std::string east = Trimmed(eastEdit->GetValue());
    const std::string west = Trimmed(westEdit->GetValue());
    if (north.empty() || south.empty() || east.empty() || west.empty())
        return;
    // The check box keeps what the user ticked: it is not reset here.
    for (const std::string& script : ExtentScripts(platform::CAtof(south), platform::CAtof(west),
                                                   platform::CAtof(north), platform::CAtof(east), 50))
        browser->ExecuteScript(script);
}

// Called directly from WebKit's message signal, not through CallAfter, so it should stay short and
// must not destroy the browser. The page already has this box, so no drawing is asked for here.
void CTerrafetchDlg::OnMapMessage(const std::string& json) {
    const MapBox box = ParseMapMessage(json);
    SetSpin(*northSpin, box.north);
    SetSpin(*southSpin, box.south);
    SetSpin(*westSpin, box.west);
    SetSpin(*eastSpin, box.east);
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, 100, "About Terrafetch") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Terrafetch, Version 1.2"), 0, wxALL, 10);
    // __DATE__ is the day this source file was compiled, so it does not move when only other files
    // are rebuilt.
    sizer->Add(new wxStaticText(this, 1024, __DATE__), 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Landscape downloads from the national landscape data service.\n"
                                "Part of the Quenlor6 fire-behaviour suite."),
               0, wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(sizer);
}
