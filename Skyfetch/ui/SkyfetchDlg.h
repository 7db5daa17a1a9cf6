#pragma once
// The weather tool's one window: source, dates, a point or a station, winds type, destination and
// the web map. A fetch runs on a worker under a pulsing progress dialog with Cancel.

#include "Skyfetch/SkyfetchConfig.h"
#include "Skyfetch/WxStations.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class CNumSpinCtrl;
class CWebBrowser;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// What the application hands the dialog.
struct SkyfetchSetup {
    std::vector<WxSource> sources;
    std::string dataFolder; // Skyfetch.xml, WxStations.csv, wxmap.htm
    std::string appFolder;  // the downloaded station list
    std::string helpBaseUrl;
    std::string configPath;     // the sources file read
    std::string userConfigPath; // the user's own copy, read in place of the installed one
    SkyfetchSettings settings;  // CA file and map tiles
    std::optional<GeoExtent> extent;
    bool stationsRefreshed = false;
};

class CSkyfetchDlg : public wxDialog {
public:
    enum {
        IDD = 102,
        IDC_FETCH = 1000,
        IDC_SOURCE = 1001,
        IDC_LATITUDE = 1002,
        IDC_LATITUDE_SPIN = 1003,
        IDC_LONGITUDE = 1004,
        IDC_LONGITUDE_SPIN = 1005,
        IDC_START_LABEL = 1008,
        IDC_END_LABEL = 1009,
        IDC_START = 1010,
        IDC_END = 1011,
        IDC_LATITUDE_LABEL = 1013,
        IDC_LONGITUDE_LABEL = 1014,
        IDC_BROWSE = 1015,
        IDC_DESTINATION = 1016,
        IDC_STATION_LABEL = 1017,
        IDC_STATION = 1018,
        IDC_HISTORY = 1020,
        IDC_WINDS = 1021,
        IDC_AVERAGE = 1022,
        IDC_GUSTS = 1023,
        IDC_SHOW_FILE = 1025,
        IDC_HELP = 1026,
        IDC_APPEND = 1027,
        IDC_ABOUT = 1028,
        IDC_MAP = 1029,
    };

    CSkyfetchDlg(wxWindow* parent, SkyfetchSetup setup);
    ~CSkyfetchDlg() override;

    void RefreshSource(int sourceid);
    void OnMapMessage(const std::string& json);
    void OnFetchWeather();
    void OnBrowseDestination();
    void OnShowFileInExplorer();
    void OnHelpButton();
    void OnDrawLandscapeExtent();
    int OnLoadSynopticStations();

    void ShowPointMarker(double latitude, double longitude);
    void PanMapTo(double latitude, double longitude);
    void ClearPointLayer();
    void RemoveStationLayer();
    void RemoveSynopticLayer();

    int SelectedSourceId() const;
    CWebBrowser* Browser() const { return browser; }
    const std::string& LastWrittenFile() const { return lastWrittenFile; }
    void SetDestination(const std::string& path);
    const StationTable& Stations() const { return stations; }
    const StationTable& SynopticStations() const { return synopticStations; }

private:
    wxPoint Dlu(int x, int y) const;
    wxSize DluSize(int w, int h) const;
    void BuildControls();
    void OnSelchangeSource();
    void OnChangeCoordinate();
    void OnBrowserCreated();
    void OnPageLoaded();
    void RunScript(const std::string& script);
    void SendStationsToPage();
    void FillStationList(const StationTable& table);
    // Selects the entry of the station a map click names (FindStationEntry).
    void SelectStation(const std::string& id);
    const WxSource* FirstSource(int sourceid) const;
    // The forecast host appended forecasts come from; empty when none is configured.
    std::string ForecastHost() const;
    std::string UserStationsPath() const;
    void OnSize(wxSizeEvent& event);
    // The map area takes whatever the window has below the buttons.
    void FitMapArea();

    SkyfetchSetup setup;
    std::string destinationPath;
    std::string lastWrittenFile;
    StationTable stations;
    StationTable synopticStations;
    bool synopticLoaded = false;
    bool pageLoaded = false;
    int layoutSourceId = -1;

    wxChoice* sourceList = nullptr;
    wxDatePickerCtrl* startPicker = nullptr;
    wxDatePickerCtrl* endPicker = nullptr;
    wxTextCtrl* latitudeEdit = nullptr;
    wxTextCtrl* longitudeEdit = nullptr;
    std::unique_ptr<CNumSpinCtrl> latitudeSpin;
    std::unique_ptr<CNumSpinCtrl> longitudeSpin;
    wxStaticText* latitudeLabel = nullptr;
    wxStaticText* longitudeLabel = nullptr;
    wxStaticText* stationLabel = nullptr;
    wxChoice* stationList = nullptr;
    wxRadioButton* averageRadio = nullptr;
    wxRadioButton* gustsRadio = nullptr;
    wxWindow* windsGroup = nullptr;
    wxTextCtrl* destinationEdit = nullptr;
    wxButton* showFileButton = nullptr;
    wxCheckBox* appendCheck = nullptr;
    wxWindow* mapArea = nullptr;
    CWebBrowser* browser = nullptr;
};
