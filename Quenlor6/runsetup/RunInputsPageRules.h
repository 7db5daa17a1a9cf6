#pragma once
// The rules of the run sheet's "Inputs" page: the run's name, moisture and custom-fuel files,
// winds, canopy settings and fuel-moisture conditioning, and the file commands of its menu
// buttons. The page edits copies of the run's values and writes them back on leave, Apply and OK.

#include "Quenlor6/runsetup/PageKit.h"
#include "platform/core/OleDateTime.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// 30 December 1899, the time-only value a sheet holds while its stream has no usable period: a
// time of no stream, which the stream's own period replaces once the stream reads.
inline bool IsTimeOnlyDate(const platform::OleDateTime& t) {
    return t.IsValid() && t.GetOleDate() >= 0.0 && t.GetOleDate() < 1.0;
}

class CRun;
class RunSheetRules;
struct StreamEditorResult;

// Menu commands of the page's menu buttons.
enum InputsPageCommand : int {
    ID_OPEN_WXS = 33008,
    ID_EDIT_WXS = 33009,
    ID_OPEN_FMS = 33010,
    ID_EDIT_FMS = 33011,
    ID_CREATE_FMS = 33012,
    ID_OPEN_FMD = 33013,
    ID_EDIT_FMD = 33014,
    ID_OPEN_WIND_DIRECTION = 33026,
    ID_OPEN_WIND_SPEED = 33027,
    ID_CREATE_WXS = 33032,
};

// The six default moistures in the order of a moisture file's columns: 1-h, 10-h, 100-h, live
// herbaceous, live woody, 1000-h.
using FuelMoistureColumns = std::array<int, 6>;

// The dialogs the file commands open, given by the page's window.
class InputsPageDialogs {
public:
    virtual ~InputsPageDialogs() = default;
    // The default fuel moistures dialog; nothing after Cancel.
    virtual std::optional<FuelMoistureColumns> AskDefaultMoistures() = 0;
    // The gridded-wind options dialog on the run; true after OK (the dialog wrote the run).
    virtual bool ShowZephyrionOptions(CRun& run) = 0;
};

// States of the page's controls that the rules decide.
struct InputsPageControls {
    bool azimuthEnabled = true;
    bool windSpeedEnabled = true;
    bool directionFileEnabled = false;
    bool speedFileEnabled = false;
    bool zephyrionEnabled = false;
    std::string azimuthLabel = "Azimuth (Degrees):";
    bool fuelModelFileEnabled = false; // "Fuel Model File"
    bool fixedChecked = false;
    bool streamChecked = false;
    bool streamRadioEnabled = true;
    bool wxsButtonEnabled = false;
    bool pickersEnabled = true;
    // Range of the two date pickers; none until a usable stream period is known.
    bool pickerRangeSet = false;
    platform::OleDateTime rangeFirst;
    platform::OleDateTime rangeLast;
    // A date the end date picker shows without the page's end value changing yet.
    std::optional<platform::OleDateTime> endPickerDate;
    // Menu items.
    bool editFmsEnabled = false;
    bool editFmdEnabled = false;
    bool editWxsEnabled = false;
    bool createFmsEnabled = true;
    bool createWxsEnabled = true;
};

// The moisture and custom-fuel file rows of an inputs page and the commands of their menus: Open
// (checked, then the editor), Edit and Create. The page says how it takes typed values, marks a
// change and shows its rows.
class FuelFileRules {
public:
    FuelFileRules();
    virtual ~FuelFileRules() = default;

    std::string customFuelsFile;
    std::string fuelMoistureFile;
    // The landscape's fuel-model values, for a new moisture file (the engine's by default).
    std::function<std::vector<int>(const std::string& landscapeFile)> fuelModelValues;

    void OpenFms();
    void EditFms();
    void CreateFms();
    void OpenFmd();
    void EditFmd();
    // One of the rows' menu commands; false for any other command.
    bool OnFuelFileCommand(int command);

protected:
    virtual CRun* FuelFilesRun() const = 0;
    // Controls into the page's values, before a file dialog.
    virtual void TakeTypedValues() = 0;
    virtual void FuelFileChanged() = 0;
    // Menu and control states after the files changed.
    virtual void RefreshFuelRows() = 0;
    // Page values into the controls.
    virtual void ShowFuelFiles() = 0;
    // The text of a new moisture file.
    virtual std::string NewMoistureText(const FuelMoistureColumns& moistures,
                                        const std::vector<int>& values) const = 0;

    InputsPageDialogs* dialogs = nullptr;
    // A moisture file Open marks the page changed even when cancelled.
    bool openFmsAlwaysChanges = false;
    // A new moisture file is first offered where the current one is.
    bool newFmsBesideCurrent = false;

private:
    // A row's file in its editor; the file the editor saved becomes the row's.
    void EditFuelFileRow(int fileKind, std::string& file);
};

class RunInputsPageRules : public SheetPageRules<RunSheetRules>, public FuelFileRules {
public:
    RunInputsPageRules();

    // Values of the page, each with the run field it comes from and goes back to.
    std::string name;
    std::string windDirectionGridFile;
    std::string windSpeedGridFile;
    std::string weatherStreamFile;
    double foliarMoisture = 0;
    platform::OleDateTime start;
    platform::OleDateTime end;
    int azimuth = 0;
    int windSpeed = 0;
    int windMode = 0;
    int useCustomFuels = 0;
    int noConditioning = 0;
    int useWeatherStream = 0;
    // The drop-down lists hold these alone: selection index, -1 for none.
    int windSpeedUnitsSelection = 0;
    int crownFireMethodSelection = -1;
    // First and last record time of the weather stream.
    platform::OleDateTime streamFirst;
    platform::OleDateTime streamLast;

    InputsPageControls controls;

    // The page's window and its dialogs (null until the page is first shown).
    void AttachWindow(PageWindow* pageWindow, InputsPageDialogs* pageDialogs);
    // Reads and writes the four date and time pickers (TransferDateTimes); the page's window
    // installs them with its controls.
    std::function<void(platform::OleDateTime& start, platform::OleDateTime& end)> readPickers;
    std::function<void()> writePickers;

    // The message of the last failed moisture-file check.
    const std::string& GetCheckMessage() const { return checkMessage; }

    // Copies the run into the page (forcing fixed moistures in the run when the analysis area's
    // fuel types are not all valid).
    void LoadFromRun();
    // OnInitDialog without the toolkit's parts: fills the page and decides the control states.
    void InitPage();
    void ApplyToRun();
    bool CheckInputs();
    // The page became active: Launch reads "Launch", disabled and hidden.
    void OnSetActive();
    // ApplyToRun, then the data exchange whose answer keeps or lets go the page.
    bool OnKillActive();

    // Edits.
    void MarkChanged();
    void OnAzimuthChanged(int spinPosition);
    void OnWindModeClicked(int mode);
    void OnFixedMoisturesClicked();
    void OnWeatherStreamClicked();
    void OnCustomFuelsClicked();

    void UpdateWindControls();
    void UpdateFuelMoistureControls();
    int SetConditioningRange();
    void ClampStartToStream();
    void ClampEndToStream();
    void TransferDateTimes(bool read);
    void UpdateMenuStates();

    // File commands of the menu buttons, and "Zephyrion Options".
    void OnCommand(int command);
    void OpenWindGrid(bool direction);
    void OpenWxs();
    void EditWxs();
    void CreateWxs();
    void ZephyrionOptions();

protected:
    CRun* FuelFilesRun() const override { return run; }
    void TakeTypedValues() override { TakeData(); }
    void FuelFileChanged() override { MarkChanged(); }
    void RefreshFuelRows() override { UpdateMenuStates(); }
    void ShowFuelFiles() override { ExchangeOut(); }
    std::string NewMoistureText(const FuelMoistureColumns& moistures,
                                const std::vector<int>& values) const override;

private:
    // The stream the editor closed with OK: taken (true) when it reads, with its period and the
    // editor's conditioning period; one that does not read is refused with the reader's message
    // when sayWhyNot.
    bool TakeEditedStream(const StreamEditorResult& result, bool sayWhyNot);
    bool AreaFuelTypesInvalid() const;

    std::string checkMessage;
};

// The text of a new moisture file: the default line for model 0, then one line for each
// landscape fuel-model value in 1..89 and 100..256 with the same six moistures.
std::string BuildDefaultFmsText(const FuelMoistureColumns& moistures,
                                const std::vector<int>& fuelModelValues);
// The distinct fuel-model values of a landscape as the basic engine reports them.
std::vector<int> ReadLandscapeFuelModelValues(const std::string& landscapeFile);

// The moisture and custom-fuel file commands both inputs pages share; each gives the path to take.
// The open dialog for a moisture (EditorFileKindFms) or custom fuel file, checked: a file that
// fails its check gets the checker's message and nothing is taken.
std::optional<std::string> OpenCheckedFuelFile(int fileKind, const std::string& current);
// A moisture or custom fuel file passing its check (the one its editor makes); otherwise the
// check's message and nothing.
std::optional<std::string> CheckedFuelFile(int fileKind, const std::string& path);
// The text-file editor on the file: the path it ends with, when the editor found the contents
// valid and the file passes its check.
std::optional<std::string> EditFuelFile(int fileKind, const std::string& path);
// A new moisture file of text: through the editor as unsaved, else saved where the user says.
std::optional<std::string> SaveNewMoistureFile(const std::string& text, const std::string& current);
