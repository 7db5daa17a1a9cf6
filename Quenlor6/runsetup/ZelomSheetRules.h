#pragma once
// The rules of the fire-effects run sheet and its four pages: what each page shows of the run's
// fire-effects settings and writes back, the FCCS band the inputs page offers, the finished-run
// moisture rasters, the three output grids with their code arithmetic, the status panes, the
// ready test and the launch. The windows only bind controls to these classes.

#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/PageWindow.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CRun;
class CTheme;

inline constexpr const char* ZelomSheetCaptionText = "SpatialZelom Run : ";
inline constexpr const char* ZelomLaunchText = "Launch SpatialZelom";
inline constexpr const char* ZelomProgressCaptionText = "SpatialZelom Progress...";

enum class ZelomSheetPage { Inputs = 0, Moisture = 1, Emissions = 2, Consumption = 3 };
inline constexpr int ZelomSheetPageCount = 4;

// Menu commands of the pages' menu buttons.
enum ZelomMenuItem {
    IdOpenFuelbedFile = 33044,
    IdOpenFuelbedDefinitionFile = 33046,
    IdClearFuelbedDefinitionFile = 33048,
    IdClearLimitingShapefile = 33051,
    IdOpenLimitingShapefile = 33052,
    IdOpenTenHourFile = 33053,
    IdClearTenHourFile = 33054,
    IdOpenThousandHourFile = 33055,
    IdClearThousandHourFile = 33056,
    IdOpenDuffFile = 33057,
    IdClearDuffFile = 33058,
    FirstTenHourRunEntry = 10,
    FirstThousandHourRunEntry = 1000,
};

// A band list: "%d - %s" entries in band order, so an entry's position is the band's index.
struct BandChoice {
    std::vector<std::string> entries;
    int selection = -1;

    void Clear() {
        entries.clear();
        selection = -1;
    }
    // Refills from the raster's bands; each band whose description passes pick is selected as it
    // is added (the last one stays). False (list empty) when the raster does not open.
    bool Fill(const std::string& path, const std::function<bool(const std::string&)>& pick = {});
};

class ZelomSheetRules;

class ZelomPageRules {
public:
    virtual ~ZelomPageRules() = default;

    // The page's window was made (null: no window, as in tests); the page then loads the run.
    void AttachWindow(PageWindow* pageWindow) { window = pageWindow; }
    void SetSheet(ZelomSheetRules* owner) { sheet = owner; }
    void SetRun(CRun* runToEdit) { run = runToEdit; }
    CRun* GetRun() const { return run; }

    // Once the page exists the sheet asks it instead of the stored settings.
    bool IsCreated() const { return created; }
    void Create();
    bool IsModified() const { return modified; }
    void SetModified(bool value) { modified = value; }

    virtual void LoadFromRun() = 0;
    virtual void StoreToRun() = 0;
    virtual bool IsPageReady() const = 0;
    // The sheet's change routine for this page.
    void MarkChanged();
    // Controls into the page values; false after a value was refused.
    bool TakeControls() { return !window || window->ExchangeIn(); }
    void ShowControls() {
        if (window)
            window->ExchangeOut();
    }

protected:
    virtual void OnCreate() { LoadFromRun(); }

    CRun* run = nullptr;
    ZelomSheetRules* sheet = nullptr;
    PageWindow* window = nullptr;
    bool created = false;
    bool modified = false;
};

class ZelomInputsPageRules : public ZelomPageRules {
public:
    std::string runName;
    std::string fuelbedFile;
    BandChoice fuelbedBands;
    int region = -1; // positions in RegionNames and SeasonNames
    int season = -1;
    int percentFoliageBranchConsumed = 75;
    double tenHourMoisture = 6.0;
    double thousandHourMoisture = 10.0;
    double duffMoisture = 30.0;
    bool useConsumptionEquations = false;
    bool useLegacyEmissions = false;
    std::string fuelbedDefinitionFile;
    std::string limitingShapefile;
    bool consumptionEquationsEnabled = false;

    // True when it offered the landscape as the fuelbed raster (the landscape has an FCCS band).
    bool LoadFromRunOfferingLandscape();
    void LoadFromRun() override { LoadFromRunOfferingLandscape(); }
    void StoreToRun() override;
    bool IsPageReady() const override { return !fuelbedFile.empty() && fuelbedBands.selection >= 0; }

    // The fuelbed raster's menu (only IdOpenFuelbedFile); the file comes from the Ui.
    void OnFuelbedMenu(int item);
    void OnFuelbedDefinitionMenu(int item);
    void OnLimitingShapefileMenu(int item);

protected:
    void OnCreate() override;

private:
    void TakeFuelbedFile(const std::string& path);
};

// A fire-behaviour output theme offered as a moisture raster.
struct FinishedRunEntry {
    int id = 0;
    std::string text; // run name, " - ", theme name
    CTheme* theme = nullptr;
};

class ZelomMoisturePageRules : public ZelomPageRules {
public:
    int precision = 0; // position in "0" to "9"
    bool duffFromThousandHour = false;
    bool duffTenPercentMinimum = true;
    std::string tenHourFile, thousandHourFile, duffFile;
    BandChoice tenHourBands, thousandHourBands, duffBands;
    std::vector<FinishedRunEntry> tenHourSources, thousandHourSources;
    // The duff file controls (button, path, list, label) and the "x 3" check box.
    bool duffControlsEnabled = true;
    bool duffCheckEnabled = true;

    // Writes a theme as a one-band GeoTIFF clipped to the run's area; 0 when written. Defaults to
    // the area's own writer.
    std::function<int(CTheme* theme, const std::string& path)> saveThemeAsGeoTiff;

    void FillSources();
    void LoadFromRun() override;
    void StoreToRun() override;
    bool IsPageReady() const override;
    void OnTenHourMenu(int item);
    void OnThousandHourMenu(int item);
    void OnDuffMenu(int item);
    void UpdateDuffControls();
    // A selection in the duff band list or a click of the "x 3" box.
    void OnDuffChanged();

protected:
    void OnCreate() override;

private:
    void OnMoistureMenu(int item, bool tenHour);
    int SaveTheme(CTheme* theme, const std::string& path);
};

enum class ZelomGridKind { Emissions = 0, Carbon = 1, Consumption = 2 };

// The ticks of one output grid. Column 0 holds the row titles; columns 1 on are check boxes, each
// standing for one output code.
class ZelomOutputGrid {
public:
    explicit ZelomOutputGrid(ZelomGridKind kind);

    ZelomGridKind Kind() const { return kind; }
    int Rows() const;
    int Columns() const; // title column included
    std::string Heading(int column) const;
    std::string RowTitle(int row) const;
    // -1 outside the check-box cells.
    int CodeOf(int row, int column) const;
    // False for a code that has no cell here.
    bool CellOf(int code, int& row, int& column) const;

    bool Get(int row, int column) const;
    void Set(int row, int column, bool ticked);
    void SetColumn(int column, bool ticked); // every row
    void Clear();
    bool AnyTicked() const;
    // The ticked cells' codes row by row, within a row from column 1 on.
    std::vector<int> TickedCodes() const;

private:
    ZelomGridKind kind;
    std::vector<char> cells;
};

// Column widths and font height a grid had when its sheet closed; process-wide, never saved.
struct ZelomGridLayout {
    bool saved = false;
    std::vector<int> widths; // the side heading's, then column 0, 1, ...
    int fontHeight = 0;
};
ZelomGridLayout& RememberedGridLayout(ZelomGridKind kind);

class ZelomEmissionsPageRules : public ZelomPageRules {
public:
    ZelomOutputGrid emissions{ZelomGridKind::Emissions};
    ZelomOutputGrid carbon{ZelomGridKind::Carbon};
    bool statisticsCsv = false;
    bool warningsLog = false;

    void LoadFromRun() override;
    void StoreToRun() override;
    bool IsPageReady() const override { return emissions.AnyTicked() || carbon.AnyTicked(); }
    int CountSelected() const;
    // Items of the two Select menus; other values do nothing.
    void OnSelectEmissions(int item);
    void OnSelectCarbon(int item);
};

class ZelomConsumptionPageRules : public ZelomPageRules {
public:
    ZelomOutputGrid consumption{ZelomGridKind::Consumption};
    bool mineralSoil = false;

    void LoadFromRun() override;
    void StoreToRun() override;
    bool IsPageReady() const override { return mineralSoil || consumption.AnyTicked(); }
    int CountSelected() const;
    void OnSelectConsumption(int item);
};

// What a launch needs beyond the rules: the sheet's window and the progress dialog.
// The launch runs LaunchSpatialZelomRun, which also hides the other runs and refreshes the views.
class ZelomLaunchSteps : public EngineLaunchSteps {
public:
    // The grids' layouts are remembered (the windows know their widths).
    virtual void SaveGridLayouts() {}
};

class ZelomSheetRules {
public:
    ZelomSheetRules();
    ZelomSheetRules(const ZelomSheetRules&) = delete;
    ZelomSheetRules& operator=(const ZelomSheetRules&) = delete;

    ZelomInputsPageRules inputsPage;
    ZelomMoisturePageRules moisturePage;
    ZelomEmissionsPageRules emissionsPage;
    ZelomConsumptionPageRules consumptionPage;
    ZelomPageRules& Page(ZelomSheetPage page);

    void SetRun(CRun* runToEdit);
    CRun* GetRun() const { return run; }

    // After the first page was created: nothing out of date, status and Launch from the run.
    void InitSheet();
    void UpdateStatus();
    const std::array<std::string, 3>& GetStatus() const { return status; }
    bool IsReady() const;
    bool IsLaunchEnabled() const { return launchEnabled; }
    LaunchButtonState GetLaunchButton() const { return {true, ZelomLaunchText, launchEnabled, true}; }
    int OutputsOutOfDate() const { return outputsOutOfDate; }
    bool IsAnyPageModified() const;

    // Every page calls it after a change by the user.
    void MarkChanged(ZelomPageRules& page);

    // The created pages into the run; the caller then ends the sheet with OK.
    void OnOK(ZelomLaunchSteps* steps = nullptr);
    void OnApply(ZelomLaunchSteps* steps = nullptr);
    // Nothing is stored; only the grids' layouts are remembered.
    void OnCancel(ZelomLaunchSteps* steps = nullptr);
    // True when a launch ran.
    bool OnLaunch(ZelomLaunchSteps& steps);

private:
    void RefreshDocument();
    // Pane 0 and the outputs count from the pages shown, else from the run.
    std::string InputsStatus() const;
    int CountSelectedOutputs() const;

    CRun* run = nullptr;
    int outputsOutOfDate = 0;
    bool launchEnabled = false;
    std::array<std::string, 3> status;
};
