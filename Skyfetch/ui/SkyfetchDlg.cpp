/*
 * Builds the weather tool's main window and turns what the user picks into one WxRequest. The
 * selected source drives the rest: OnSelchangeSource reshapes the form through RefreshSource and
 * swaps the map's layers, while clicks on the map come back through OnMapMessage into the same
 * fields. Script reaches the map page only once pageLoaded is set, so OnPageLoaded sends the
 * stations, layers and extent that were dropped before. OnFetchWeather checks the inputs, runs the
 * download behind FetchProgressDialog and remembers the written file for OnShowFileInExplorer.
 */
#include "Skyfetch/ui/SkyfetchDlg.h"

#include "Skyfetch/ui/FetchProgressDialog.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/common/ui/PageFit.h"
#include "Skyfetch/Csv.h"
#include "Skyfetch/WxRequest.h"
#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::string Trim(const wxString& text) {
    return TrimBlanks(std::string(text.utf8_str()));
}

} // namespace

// The order matters: controls are built before they are filled, the source list has its selection
// before the browser's callbacks can ask for it, and the station files are read before the first
// layout shows them. The argument has been moved from, so the body reads the member setup.
CSkyfetchDlg::CSkyfetchDlg(wxWindow* parent, SkyfetchSetup toolSetup)
    : wxDialog(parent, wxID_ANY, "Skyfetch", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      setup(std::move(toolSetup)) {
    // In dialog units, as the controls are. The map area fixes the figures: 7 + 395 and a margin
    // of 7 make 409 across, 176 + 222 and 7 make 405 down.
    SetClientSize(DluSize(409, 405));
    BuildControls();

    showFileButton->Disable();
    appendCheck->Hide();
    appendCheck->Disable();

    // The source id itself is kept in the entry's pointer-sized client data, so nothing is
    // allocated or freed. SelectedSourceId casts it back, and the order of the entries need not
    // follow the ids.
    for (const WxSource& source : setup.sources)
        sourceList->Append(wxString::FromUTF8(source.name),
                           reinterpret_cast<void*>(static_cast<intptr_t>(source.sourceid)));
    if (!setup.sources.empty())
        sourceList->SetSelection(0);

    // Both callbacks hold this dialog, which is why the destructor destroys the browser first.
    browser = FillWithBrowser(
        mapArea, [this](const std::string& json) { OnMapMessage(json); }, [this] { OnBrowserCreated(); });

    // The user's own list first (its stations win), then the installed one.
    ReadWxStationsCsv(platform::JoinPath(setup.appFolder, "WxStations.csv"), stations);
    ReadWxStationsCsv(platform::JoinPath(setup.dataFolder, "WxStations.csv"), stations);
    if (stations.Empty())
        stationList->SetToolTip(wxString::FromUTF8("No stations: put your own in " + UserStationsPath()));
    if (ForecastHost().empty())
        appendCheck->SetToolTip(wxString::FromUTF8(
            "No forecast address is configured: set \"connecturl\" of the national weather service "
            "forecast source (sourceid 3) in " +
            setup.userConfigPath));
    // The start-up layout follows the entry the list shows.
    if (!setup.sources.empty())
        OnSelchangeSource();
    // Comes after the first layout, which sets layoutSourceId: the loader refills the list only
    // when the layout is the Synoptic one.
    if (setup.stationsRefreshed)
        OnLoadSynopticStations();
    Bind(wxEVT_SIZE, &CSkyfetchDlg::OnSize, this);
    // The dialog-unit layout is taller than a small screen: the map gives up what does not fit.
    FitToWorkArea(this);
    // If the step before left the window's size as it was, no size event follows, so the map is
    // fitted here directly.
    FitMapArea();
}

// Left to the base class, child windows would go only after members such as setup and the station
// tables are gone.
CSkyfetchDlg::~CSkyfetchDlg() {
    // The map goes first, while everything its callbacks reach is whole.
    if (browser)
        browser->Destroy();
}

// Dialog units scale with the dialog's font, so the layout's figures hold for other font sizes.
wxPoint CSkyfetchDlg::Dlu(int x, int y) const {
    return ConvertDialogToPixels(wxPoint(x, y));
}

wxSize CSkyfetchDlg::DluSize(int w, int h) const {
    return ConvertDialogToPixels(wxSize(w, h));
}

// Creates the controls at their layout positions, enlarges those that need more room, and binds
// the handlers last, when the controls they use exist.
void CSkyfetchDlg::BuildControls() {
    auto label = [this](int id, const char* text, int x, int y, int w, int h) {
        return new wxStaticText(this, id, text, Dlu(x, y), DluSize(w, h));
    };
    label(wxID_ANY, "Weather Source:", 7, 7, 94, 8);
    sourceList = new wxChoice(this, IDC_SOURCE, Dlu(106, 5), DluSize(100, 14));
    new wxStaticBox(this, 1007, "Dates", Dlu(7, 19), DluSize(150, 50));
    label(IDC_START_LABEL, "Start:", 21, 32, 18, 8);
    startPicker = new wxDatePickerCtrl(this, IDC_START, wxDefaultDateTime, Dlu(43, 28), DluSize(100, 15),
                                       wxDP_DROPDOWN);
    label(IDC_END_LABEL, "End:", 23, 49, 16, 8);
    endPicker =
        new wxDatePickerCtrl(this, IDC_END, wxDefaultDateTime, Dlu(43, 46), DluSize(100, 15), wxDP_DROPDOWN);
    new wxStaticBox(this, 1012, "Location", Dlu(170, 19), DluSize(219, 50));
    latitudeLabel = label(IDC_LATITUDE_LABEL, "Latitude:", 174, 31, 41, 8);
    longitudeLabel = label(IDC_LONGITUDE_LABEL, "Longitude:", 174, 48, 41, 8);
    latitudeEdit = new wxTextCtrl(this, IDC_LATITUDE, "", Dlu(219, 29), DluSize(68, 14));
    longitudeEdit = new wxTextCtrl(this, IDC_LONGITUDE, "", Dlu(219, 46), DluSize(68, 14));
    latitudeSpin = std::make_unique<CNumSpinCtrl>();
    latitudeSpin->Create(this, IDC_LATITUDE_SPIN, Dlu(287, 29), DluSize(12, 14));
    longitudeSpin = std::make_unique<CNumSpinCtrl>();
    longitudeSpin->Create(this, IDC_LONGITUDE_SPIN, Dlu(287, 46), DluSize(12, 14));
    // Four decimals, as OnMapMessage writes into the edits with "%.4f".
    for (auto* spin : {latitudeSpin.get(), longitudeSpin.get()}) {
        spin->SetDecimals(4);
        spin->SetTrimTrailingZeros(false);
    }
    latitudeSpin->SetBuddy(latitudeEdit);
    // Northern latitudes and western longitudes only; west is negative, so 105 degrees west is
    // -105.
    latitudeSpin->SetValueRange(0, 90, 0.01);
    longitudeSpin->SetBuddy(longitudeEdit);
    longitudeSpin->SetValueRange(-180, -30, 0.01);
    // The station label and list lie over the coordinate fields. They start hidden, and
    // RefreshSource shows one set or the other.
    stationLabel = label(IDC_STATION_LABEL, "StationID:", 176, 40, 39, 8);
    stationLabel->Hide();
    stationList = new wxChoice(this, IDC_STATION, Dlu(219, 37), DluSize(143, 14));
    stationList->Hide();
    stationList->Disable();

    windsGroup = new wxStaticBox(this, IDC_WINDS, "Winds Type", Dlu(7, 77), DluSize(152, 45));
    // wxRB_GROUP begins the group that the next radio button joins, so choosing one clears the
    // other.
    averageRadio =
        new wxRadioButton(this, IDC_AVERAGE, "Ten Minute Average", Dlu(15, 91), DluSize(79, 10), wxRB_GROUP);
    gustsRadio = new wxRadioButton(this, IDC_GUSTS, "Peak Gusts", Dlu(15, 105), DluSize(50, 10));
    appendCheck = new wxCheckBox(this, IDC_APPEND, "Append 7 Day NWS MapClick Forecast", Dlu(176, 83),
                                 DluSize(136, 10));
    auto* history = new wxButton(this, IDC_HISTORY, "View History", Dlu(328, 79), DluSize(50, 14));
    history->Hide();
    history->Disable();

    label(wxID_ANY, "Destination File:", 7, 128, 60, 8);
    // Read-only, so the text changes through SetDestination alone and stays equal to
    // destinationPath.
    destinationEdit = new wxTextCtrl(this, IDC_DESTINATION, "", Dlu(7, 137), DluSize(355, 14), wxTE_READONLY);
    auto* browse = new wxButton(this, IDC_BROWSE, "...", Dlu(369, 137), DluSize(22, 14));
    auto* fetch = new wxButton(this, IDC_FETCH, "Skyfetch", Dlu(8, 157), DluSize(54, 14));
    showFileButton = new wxButton(this, IDC_SHOW_FILE, "Show File in Folder", Dlu(109, 157), DluSize(89, 14));
    auto* help = new wxButton(this, IDC_HELP, "Help", Dlu(245, 157), DluSize(45, 14));
    auto* about = new wxButton(this, IDC_ABOUT, "About", Dlu(294, 157), DluSize(45, 14));
    // With wxID_CANCEL the Escape key works as this button does.
    auto* close = new wxButton(this, wxID_CANCEL, "Close", Dlu(342, 157), DluSize(50, 14));
    mapArea = new wxWindow(this, IDC_MAP, Dlu(7, 176), DluSize(395, 222));

    // Dialog units from the original layout are smaller than some GTK widgets can be drawn.
    for (wxWindow* child : GetChildren()) {
        // The map takes its size from the window in FitMapArea, and the group boxes frame controls
        // laid over them, so both keep the layout's size.
        if (child == mapArea || dynamic_cast<wxStaticBox*>(child))
            continue;
        // Each dimension only grows: a control laid out at 81 by 21 pixels whose best size is 75
        // by 34 becomes 81 by 34.
        const wxSize best = child->GetBestSize(), size = child->GetSize();
        child->SetSize(std::max(size.x, best.x), std::max(size.y, best.y));
    }
    // A button so widened would reach past the window's edge: "..." keeps the right edge of the
    // layout and the destination edit gives way.
    browse->Move(Dlu(369 + 22, 0).x - browse->GetSize().x, browse->GetPosition().y);
    // The edit ends 7 dialog units before the button. With the button at 500 pixels, a gap of 10
    // and the edit starting at 10, its width is 500 - 10 - 10 = 480.
    destinationEdit->SetSize(browse->GetPosition().x - Dlu(7, 0).x - destinationEdit->GetPosition().x,
                             destinationEdit->GetSize().y);

    sourceList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelchangeSource(); });
    // The edits' spin controls take the typed value from the same event: it goes on to them.
    for (wxTextCtrl* edit : {latitudeEdit, longitudeEdit})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            event.Skip();
            OnChangeCoordinate();
        });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); });
    fetch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFetchWeather(); });
    showFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowFileInExplorer(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelpButton(); });
    about->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxMessageDialog box(this,
                            "Skyfetch, Version 1.0\n\nWeather Sources:\nPoint forecasts\n"
                            "Station observation archive\nSynoptic Data - Weather API\n"
                            "NWS MapClick Forecasts - National Weather Service",
                            "About Skyfetch", wxOK);
        box.ShowModal();
    });
    // Close() sends the close event, and the application's handler for it destroys this modeless
    // dialog.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

void CSkyfetchDlg::OnSize(wxSizeEvent& event) {
    // Skipped so that wxWidgets' own size handling still runs.
    event.Skip();
    FitMapArea();
}

// Keeps the map's top left corner and stretches it to the window's lower right, less 7 dialog
// units. A client area of 700 by 650 with the map at (12, 290) and margins of 12 gives 676 by 348.
// The floor of 10 pixels keeps a very small window from producing a zero or negative size.
void CSkyfetchDlg::FitMapArea() {
    if (!mapArea)
        return;
    const wxSize client = GetClientSize();
    const wxPoint origin = mapArea->GetPosition();
    const wxSize margin = DluSize(7, 7);
    mapArea->SetSize(std::max(10, client.x - origin.x - margin.x),
                     std::max(10, client.y - origin.y - margin.y));
    mapArea->Layout();
}

// Callers must test the result for null: a source id need not be configured.
const WxSource* CSkyfetchDlg::FirstSource(int sourceid) const {
    return FindFirstSource(setup.sources, sourceid);
}

// Gives -1 when nothing is selected, which RefreshSource turns away and OnPageLoaded tests for.
int CSkyfetchDlg::SelectedSourceId() const {
    const int selection = sourceList->GetSelection();
    if (selection == wxNOT_FOUND)
        return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(sourceList->GetClientData(selection)));
}

// Rebuilds the list from one table and drops the earlier selection, so the user must choose a
// station again before a fetch.
void CSkyfetchDlg::FillStationList(const StationTable& table) {
    stationList->Clear();
    for (const WxStation& station : table.Stations()) {
        // The table is recognised by its address, not its content: pass the member
        // synopticStations itself, since a copy would be listed by stationId.
        const std::string& id = &table == &synopticStations ? station.listTextId : station.stationId;
        // OnFetchWeather cuts the id off again at the first " - ", so the separator and the id's
        // place before it must stay as they are.
        stationList->Append(wxString::FromUTF8(id + " - " + station.name));
    }
    stationList->SetSelection(wxNOT_FOUND);
}

// Lays the form out for one source: which location fields show, which dates can be picked and
// whether winds can be chosen. Each call starts over, so the station selection and the wind choice
// are reset.
void CSkyfetchDlg::RefreshSource(int sourceid) {
    // Any other id, -1 for no selection included, leaves the present layout alone.
    if (sourceid < 0 || sourceid > 3)
        return;
    // Remembered so that OnLoadSynopticStations knows whether the list on show is the one it has
    // just loaded.
    layoutSourceId = sourceid;
    // When no source has this id, the defaults of WxSource supply the day counts below.
    WxSource source;
    if (const WxSource* found = FirstSource(sourceid))
        source = *found;
    // The two point sources take coordinates; the other two take a station from the list.
    const bool point = sourceid == WxSourcePointForecast || sourceid == WxSourceForecastDwml;
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{latitudeLabel, longitudeLabel, latitudeEdit, longitudeEdit,
                                          latitudeSpin->GetSpinButton(), longitudeSpin->GetSpinButton()})
        w->Show(point);
    latitudeEdit->Enable(point);
    longitudeEdit->Enable(point);
    stationLabel->Show(!point);
    if (point) {
        stationList->Hide();
        stationList->Disable();
    } else {
        FillStationList(sourceid == WxSourceObservationArchive ? stations : synopticStations);
        stationList->Enable();
        stationList->Show();
    }
    // The range runs from midnight predays ago to 23:59 postdays ahead. On 10 June with predays 5
    // and postdays 7 that is 5 June 00:00 to 17 June 23:59.
    const wxDateTime today = wxDateTime::Today();
    const wxDateTime before = today - wxDateSpan::Days(source.predays);
    const wxDateTime after =
        today + wxDateSpan::Days(source.postdays) + wxTimeSpan::Hours(23) + wxTimeSpan::Minutes(59);
    // For this source the start is held to the present day, since 23 hours past midnight is
    // normally still today; only the end can move ahead.
    if (sourceid == WxSourceForecastDwml) {
        startPicker->SetRange(today, today + wxTimeSpan::Hours(23));
        endPicker->SetRange(today, after);
    } else {
        startPicker->SetRange(before, after);
        endPicker->SetRange(before, after);
    }
    // The point forecast has no wind choice, and OnFetchWeather sends 0 for it.
    const bool winds = sourceid != WxSourcePointForecast;
    windsGroup->Enable(winds);
    averageRadio->Enable(winds);
    gustsRadio->Enable(winds);
    averageRadio->SetValue(true);
    gustsRadio->SetValue(false);
}

// Runs on a choice in the list, once from the constructor and again from OnPageLoaded, because the
// layer scripts of the earlier calls were dropped while the page was loading. One station layer at
// most is left on the map, the selected source's own.
void CSkyfetchDlg::OnSelchangeSource() {
    const int sourceid = SelectedSourceId();
    RefreshSource(sourceid);
    if (sourceid == WxSourceObservationArchive || sourceid == WxSourceSynoptic) {
        ClearPointLayer();
        if (sourceid == WxSourceObservationArchive) {
            RemoveSynopticLayer();
            RunScript("map.addLayer(stationLayer);");
        } else {
            RemoveStationLayer();
            RunScript("map.addLayer(synopticLayer);");
        }
        // Without a forecast address the choice could do nothing: greyed, its tip says why.
        appendCheck->Show();
        appendCheck->Enable(!ForecastHost().empty());
    } else {
        RemoveStationLayer();
        RemoveSynopticLayer();
        // A tick made earlier may remain in the hidden box; OnFetchWeather reads it for station
        // sources only.
        appendCheck->Hide();
        appendCheck->Disable();
        const std::string lat = Trim(latitudeEdit->GetValue()), lon = Trim(longitudeEdit->GetValue());
        // With either field empty there is no point to show, and the map stays where it is.
        if (!lat.empty() && !lon.empty()) {
            ShowPointMarker(platform::CAtof(lat), platform::CAtof(lon));
            PanMapTo(platform::CAtof(lat), platform::CAtof(lon));
        }
    }
    Layout();
}

// Runs on each edit of the text, so the map follows half-typed values: on the way to -105 it
// passes -10. OnMapMessage writes the fields with ChangeValue, which sends no text event and so
// does not come here.
void CSkyfetchDlg::OnChangeCoordinate() {
    const std::string lat = Trim(latitudeEdit->GetValue()), lon = Trim(longitudeEdit->GetValue());
    if (lat.empty() || lon.empty())
        return;
    ShowPointMarker(platform::CAtof(lat), platform::CAtof(lon));
    PanMapTo(platform::CAtof(lat), platform::CAtof(lon));
}

// Script sent before the page has loaded is dropped, not queued. Whatever the page must know from
// the start has to be sent again by OnPageLoaded.
void CSkyfetchDlg::RunScript(const std::string& script) {
    if (browser && pageLoaded)
        browser->ExecuteScript(script);
}

void CSkyfetchDlg::ClearPointLayer() {
    RunScript("pointLayer.clearLayers();");
}

void CSkyfetchDlg::RemoveStationLayer() {
    RunScript("map.removeLayer(stationLayer);");
}

void CSkyfetchDlg::RemoveSynopticLayer() {
    RunScript("map.removeLayer(synopticLayer);");
}

// The coordinates enter the script as formatted numbers, never as the text the user typed.
void CSkyfetchDlg::PanMapTo(double latitude, double longitude) {
    RunScript(platform::Format("map.panTo([%f,%f])", latitude, longitude));
}

// Clears the layer first, so at most one marker shows: red for the point forecast, orange for the
// DWML forecast. With a station source selected it only clears.
void CSkyfetchDlg::ShowPointMarker(double latitude, double longitude) {
    ClearPointLayer();
    const int sourceid = SelectedSourceId();
    if (sourceid == WxSourcePointForecast)
        RunScript(platform::Format("L.circleMarker([%f,%f],{color: 'red',fillColor: '#f03',fillOpacity: 0.5,"
                                   "radius: 10}).addTo(pointLayer)",
                                   latitude, longitude));
    else if (sourceid == WxSourceForecastDwml)
        RunScript(
            platform::Format("L.circleMarker([%f,%f],{color: 'orange',fillColor: '#f73',fillOpacity: 0.5,"
                             "radius: 10}).addTo(pointLayer)",
                             latitude, longitude));
}

void CSkyfetchDlg::OnBrowserCreated() {
    browser->DisableScriptDialogs();
    mapArea->Layout();
    // Without a web view pageLoaded stays false and RunScript does nothing, while the form itself
    // goes on working.
    if (browser->HasWebView())
        browser->Navigate(platform::JoinPath(setup.dataFolder, "wxmap.htm"), [this] { OnPageLoaded(); });
}

void CSkyfetchDlg::OnPageLoaded() {
    // Set before the scripts below, which RunScript would otherwise drop.
    pageLoaded = true;
    RunScript(SetTileLayerScript(setup.settings.tileUrl, setup.settings.tileAttribution));
    SendStationsToPage();
    // Layers and marker of the selected source, then the landscape's extent.
    const int sourceid = SelectedSourceId();
    if (sourceid >= 0)
        OnSelchangeSource();
    OnDrawLandscapeExtent();
}

// Called when the page has loaded and again when the Synoptic list arrives. If the list arrives
// first, the scripts are dropped here and OnPageLoaded sends them.
void CSkyfetchDlg::SendStationsToPage() {
    // Station tables go to the page as JSON data, never as script text of their own.
    RunScript("setStations(" + stations.ToJson(false) + ");");
    RunScript("setSynopticStations(" + synopticStations.ToJson(true) + ");");
}

void CSkyfetchDlg::OnDrawLandscapeExtent() {
    if (!setup.extent)
        return;
    // The page takes latitude before longitude, so the corners are south-west, then north-east.
    const GeoExtent& e = *setup.extent;
    // The old rectangle goes first, so a repeated call does not stack a second one.
    RunScript("mbrLayer.clearLayers();");
    RunScript(
        platform::Format("L.rectangle([[%f,%f],[%f,%f]]).addTo(mbrLayer)", e.south, e.west, e.north, e.east));
    // With the nearest coast, border or state line in view, so a landscape inland is found on the
    // map; the page's fit also takes the map area's size anew (basemap.js).
    RunScript(platform::Format("fitBoxWithBaseMap(%f,%f,%f,%f,20)", e.south, e.west, e.north, e.east));
}

// Returns 1 once the list is loaded and 0 otherwise; after a success the file is not read again. A
// file that could not be opened is passed over silently, while one that opened but failed to read
// is reported.
int CSkyfetchDlg::OnLoadSynopticStations() {
    if (synopticLoaded)
        return 1;
    std::string error;
    bool opened = false;
    StationTable table;
    if (!ReadSynopticStations(platform::JoinPath(setup.appFolder, SynopticStationsFileName), table, error,
                              opened)) {
        if (opened)
            platform::GetUi().Message(error, "Skyfetch");
        return 0;
    }
    // The file is read into a local table and moved in only on success, so a failed read leaves
    // the member as it was.
    synopticStations = std::move(table);
    synopticLoaded = true;
    // Another source's layout keeps its own list; RefreshSource fills this one when Synoptic is
    // chosen.
    if (layoutSourceId == WxSourceSynoptic)
        FillStationList(synopticStations);
    SendStationsToPage();
    return 1;
}

// The lookup needs the entries as the list shows them. An id without an entry leaves the selection
// unchanged.
void CSkyfetchDlg::SelectStation(const std::string& id) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < stationList->GetCount(); ++i)
        entries.emplace_back(stationList->GetString(i).utf8_str());
    const int entry = FindStationEntry(entries, id);
    if (entry >= 0)
        stationList->SetSelection(entry);
}

// The page's message is read by the selected source: a coordinate pair for the point sources, a
// station id for the others.
void CSkyfetchDlg::OnMapMessage(const std::string& json) {
    const int sourceid = SelectedSourceId();
    if (sourceid == WxSourcePointForecast || sourceid == WxSourceForecastDwml) {
        // For "[39.74,-105.01]" the number starts at 1 and the comma is at 6, so latitude is the 5
        // characters "39.74" and longitude the 7 between comma and bracket, "-105.01".
        const size_t open = json.find('[');
        const size_t from = open == std::string::npos ? 0 : open + 1;
        const size_t comma = json.find(',', from);
        double latitude = 0, longitude = 0;
        if (comma != std::string::npos) {
            latitude = platform::CAtof(json.substr(from, comma - from));
            const size_t close = json.find(']', comma + 1);
            longitude = platform::CAtof(
                json.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1));
        } else {
            latitude = platform::CAtof(json.substr(from));
        }
        // The spin controls are set directly because ChangeValue sends no event for them to take
        // the value from. For the same reason the marker and the pan are done here rather than by
        // OnChangeCoordinate.
        latitudeSpin->SetValue(latitude);
        longitudeSpin->SetValue(longitude);
        latitudeEdit->ChangeValue(platform::Format("%.4f", latitude));
        longitudeEdit->ChangeValue(platform::Format("%.4f", longitude));
        ShowPointMarker(latitude, longitude);
        PanMapTo(latitude, longitude);
    } else if (sourceid == WxSourceObservationArchive) {
        SelectStation(json);
    } else if (sourceid == WxSourceSynoptic) {
        std::string id = json;
        // A JSON string arrives inside its quotes, which are no part of the id; text without
        // quotes passes unchanged.
        if (id.find('"') != std::string::npos) {
            while (!id.empty() && id.front() == '"')
                id.erase(0, 1);
            while (!id.empty() && id.back() == '"')
                id.pop_back();
        }
        SelectStation(id);
    }
}

// Sets the path and its display together: the fetch uses destinationPath, not the text of the
// field.
void CSkyfetchDlg::SetDestination(const std::string& path) {
    destinationPath = path;
    destinationEdit->ChangeValue(wxString::FromUTF8(path));
}

void CSkyfetchDlg::OnBrowseDestination() {
    platform::FileRequest request;
    request.filter = "Weather Stream Files (*.wxs)|*.wxs||";
    request.defaultExt = "wxs";
    request.overwritePrompt = true;
    // A cancelled box gives no path, and the earlier destination stays.
    if (const auto path = platform::GetUi().SaveFile(request))
        SetDestination(*path);
}

// The checks run in order and the first failure ends the fetch with its message, before any
// request is made. After them the request is filled from the form, downloaded on a worker and its
// result told to the user.
void CSkyfetchDlg::OnFetchWeather() {
    platform::Ui& ui = platform::GetUi();
    const int sourceid = SelectedSourceId();
    // Returns nothing, so "return fail(...)" both shows the message and leaves this void method.
    auto fail = [&ui](const char* text) { ui.Message(text, "Skyfetch"); };
    // A source without a service address cannot fetch whatever else is set: said first.
    const WxSource* found = FirstSource(sourceid);
    if (found)
        if (const auto missing = CheckSourceAddress(*found, setup.configPath, setup.userConfigPath))
            return fail(missing->c_str());
    if (destinationPath.empty())
        return fail("Error: A Destination file must be selected");
    const bool point = sourceid == WxSourcePointForecast || sourceid == WxSourceForecastDwml;
    // Both point sources need a point: an empty field is never sent as 0.
    if (point && Trim(latitudeEdit->GetValue()).empty())
        return fail("Error: Latitude can not be blank");
    if (point && Trim(longitudeEdit->GetValue()).empty())
        return fail("Error: Longitude can not be blank");
    const bool station = sourceid == WxSourceObservationArchive || sourceid == WxSourceSynoptic;
    if (station && stationList->GetSelection() == wxNOT_FOUND) {
        std::string text = "Error: A StationID must be selected";
        if (stationList->GetCount() == 0 && sourceid == WxSourceObservationArchive)
            text += "\n\nThe station list is empty. Put your stations in\n" + UserStationsPath() +
                    "\nwith the columns StationID, Name, LatDegrees, LonDegrees and Elevation.";
        else if (stationList->GetCount() == 0)
            text += "\n\nThe station list is empty: it is downloaded at start with the source's "
                    "\"stationsquery\" "
                    "and token (" +
                    setup.configPath + ").";
        return fail(text.c_str());
    }
    const wxDateTime start = startPicker->GetValue(), end = endPicker->GetValue();
    if (!start.IsValid())
        return fail("Error: Start Date is invalid");
    if (!end.IsValid())
        return fail("Error: End Date is invalid");
    // wxDateTime counts months from 0 and OleDateTime from 1, so January's 0 becomes 1.
    platform::OleDateTime startTime(start.GetYear(), start.GetMonth() + 1, start.GetDay(), 0, 0, 0);
    // The end runs to the last second of its day, so the same date in both pickers covers one
    // whole day and passes the order check below.
    platform::OleDateTime endTime(end.GetYear(), end.GetMonth() + 1, end.GetDay(), 23, 59, 59);
    if (!startTime.IsValid())
        return fail("Error: Start Date is invalid");
    if (!endTime.IsValid())
        return fail("Error: End Date is invalid");
    if (startTime > endTime)
        return fail("Error: Start Date must be before End Date");

    // Stays disabled unless this fetch succeeds, so the button never offers an earlier file after
    // a failed one.
    showFileButton->Disable();
    if (!found)
        return;
    // The request holds only a pointer to the source, so this copy has to outlive the download.
    const WxSource source = *found;
    WxRequest request;
    request.source = &source;
    request.startTime = startTime;
    request.endTime = endTime;
    request.outputPath = destinationPath;
    request.httpOptions.caFile = setup.settings.caFile;
    request.httpOptions.connectTimeoutSeconds = 30;
    request.forecastHost = ForecastHost();
    if (point) {
        request.latitude = platform::CAtof(Trim(latitudeEdit->GetValue()));
        request.longitude = platform::CAtof(Trim(longitudeEdit->GetValue()));
        // Only the DWML forecast of the two point sources can ask for gusts.
        request.gustWinds = sourceid == WxSourceForecastDwml && gustsRadio->GetValue() ? 1 : 0;
    } else {
        // Undoes FillStationList: "KDEN - Denver" gives "KDEN". Without a separator the whole
        // entry is taken as the id.
        const std::string entry(stationList->GetString(stationList->GetSelection()).utf8_str());
        const std::string id = TrimBlanks(entry.substr(0, entry.find(" - ")));
        const StationTable& table = sourceid == WxSourceObservationArchive ? stations : synopticStations;
        request.stationId = id;
        table.GetLocation(id, request.latitude, request.longitude);
        request.elevation = table.GetElevation(id);
        // A station that the table does not list leaves the request's time zone at its default.
        if (const WxStation* listed = table.Find(id))
            request.stationTimeZone = listed->timeZone;
        request.gustWinds = gustsRadio->GetValue() ? 1 : 0;
        request.appendForecast = appendCheck->GetValue();
    }

    // Declared after request, so it is destroyed first; it has put a cancel test into request that
    // refers back to the dialog.
    FetchProgressDialog progress(this, request);
    // Run returns only after the worker has ended, so the work may use request by reference and
    // its results can be read below.
    const int result = progress.Run([&request] { return request.Download(); });
    // Only 1 counts as success. A fetch the user cancelled ends without a message.
    if (result != 1) {
        if (!request.cancelled)
            ui.Message(request.message.empty() ? std::string("The weather could not be fetched.")
                                               : request.message,
                       "Skyfetch");
        return;
    }
    std::string text =
        destinationPath +
        " written to disk.\n\nALL WEATHER INFORMATION PROVIDED AS IS.\n\nUSER RESPONSIBILITY TO "
        "REVIEW AND VERIFY APPLICABILITY PRIOR TO USE";
    // A successful download can still leave a message, which is added to the notice.
    if (!request.message.empty())
        text += "\n\n" + request.message;
    ui.Message(text, "Skyfetch");
    // Kept apart from destinationPath, which the user may change before asking to see the file.
    lastWrittenFile = destinationPath;
    showFileButton->Enable();
}

void CSkyfetchDlg::OnShowFileInExplorer() {
    if (lastWrittenFile.empty()) {
        platform::GetUi().Message("Lost track of last file I downloaded...", "Skyfetch");
        return;
    }
    if (!platform::FileExists(lastWrittenFile))
        return;
    // The desktop opens the folder; selecting the file in it is not portable.
    platform::ShellOpenOrSay(platform::GetFolder(lastWrittenFile));
}

// The parts are joined as they stand, so helpBaseUrl must end with a slash.
void CSkyfetchDlg::OnHelpButton() {
    platform::ShellOpenOrSay(setup.helpBaseUrl + "AnalysisCMDs/Sky_Fetch.htm");
}

// Empty when the forecast source is missing or has no address. The forecast check box is enabled
// only when this is not empty.
std::string CSkyfetchDlg::ForecastHost() const {
    const WxSource* forecast = FirstSource(WxSourceForecastDwml);
    return forecast ? forecast->connecturl : std::string();
}

// Must name the same file the constructor reads first, since the messages send users there to add
// stations.
std::string CSkyfetchDlg::UserStationsPath() const {
    return platform::JoinPath(setup.appFolder, "WxStations.csv");
}
