#pragma once
// The rules of the fire-growth sheet's "Weather Inputs" page: the run's name, its moisture and
// custom-fuel files, the source of the winds and the file commands of its three menu buttons.
// Leaving the page stores it.

#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "Quenlor6/weather/AtmWinds.h"

#include <functional>
#include <string>
#include <vector>

// Menu commands of the page's menu buttons (the moisture and fuel ones are the basic page's).
enum VantrelInputsCommand : int {
    ID_OPEN_ATM = 33015,
    ID_EDIT_ATM = 33016,
    ID_NEW_ATM = 33017,
};

// Wind options: the run's wind-mode codes.
inline constexpr int VantrelWindFromInputs = 0;
inline constexpr int VantrelWindGenerated = 4;
inline constexpr int VantrelWindAtmFile = 5;

inline constexpr const char* AtmFilter = "Atmosphere Grid Files (*.atm)|*.atm|All Files (*.*)|*.*||";
inline constexpr const char* NewAtmText =
    "ATM files require that all grids are located in the same directory as "
    "the ATM file.\nPlease create an ATM file where the desired wind grid "
    "files are located.";

// States of the page's controls that the rules decide.
struct VantrelInputsControls {
    bool zephyrionEnabled = false; // 1341
    bool atmEnabled = false;       // 1410 and the "Atmosphere Grid File" button
    bool fuelModelFileEnabled = false;
    bool editFmsEnabled = false;
    bool editFmdEnabled = false;
    bool editAtmEnabled = false;
};

class VantrelFbInputsPageRules : public VantrelSheetPageRules, public FuelFileRules {
public:
    std::string name;
    std::string atmFile;
    int useCustomFuels = 0;
    int windOption = VantrelWindFromInputs;
    VantrelInputsControls controls;

    // The moisture-defaults and gridded-wind options dialogs, given by the page's window.
    void SetDialogs(InputsPageDialogs* pageDialogs) { dialogs = pageDialogs; }

    // OnInitDialog: the run's values and the control states; changed cleared.
    void LoadFromRun() override;
    void StoreToRun() override;
    bool IsPageReady() override;
    void OnSetActive() override;
    // Takes the controls' values and stores the page.
    bool OnKillActive() override;

    // Edits.
    void OnWindOption(int option);
    void OnCustomFuelsClicked();
    void OnNameChanged();
    void ZephyrionOptions();

    // Menu commands.
    void OnCommand(int command);
    void OpenAtm();
    void EditAtm();
    void NewAtm();

    void UpdateControls();

protected:
    CRun* FuelFilesRun() const override { return run; }
    void TakeTypedValues() override { TakeData(); }
    void FuelFileChanged() override { MarkChanged(); }
    void RefreshFuelRows() override {
        UpdateControls();
        ExchangeOut();
    }
    void ShowFuelFiles() override { ExchangeOut(); }
    std::string NewMoistureText(const FuelMoistureColumns& moistures,
                                const std::vector<int>& values) const override;

private:
    // 0 when the atmosphere file reads for this run, else the reader's code.
    int ReadAtm(const std::string& path) const;
    // The burn periods and conditioning start of the sheet's stream page as it now holds them.
    std::vector<BurnPeriod> CurrentBurnPeriods() const;
    platform::OleDateTime CurrentConditioningStart() const;
};

// What an atmosphere file is checked against: the run's area, distance resolution and burn periods.
AtmRunContext MakeAtmRunContext(const CRun& run);

// The text of a new moisture file for a fire-growth run: the default line for model 0, then one
// line for each landscape fuel-model value from 0 to 256 (non-burnable models included).
std::string BuildVantrelFmsText(const FuelMoistureColumns& moistures,
                                const std::vector<int>& fuelModelValues);
