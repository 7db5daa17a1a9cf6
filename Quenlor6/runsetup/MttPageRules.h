#pragma once
// The rules of the run sheet's "Minimum Travel Time" and "Treatment Optimization Model" pages:
// their values, enabling, checks, the overlays of the ignition and barrier shapefiles they keep on
// the run, and what they write into the run.

#include "Quenlor6/runs/RunRecords.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "engines/trevasse/MttInputs.h"

#include <string>

class CRun;
class RunSheetRules;

// The minimum-travel-time page's output boxes: ten single-fire outputs, then five multi-fire ones.
enum MttOutputBox : int {
    MttRos,
    MttInfluence,
    MttArrival,
    MttIntensity,
    MttIgnitions,
    MttFlowPaths,
    MttMajorPaths,
    MttContour,
    MttEmberLocations,
    MttEmberList,
    MttBurnProbabilities,
    MttPerimeters,
    MttFlpEnglish,
    MttFlpMetric,
    MttFireSizeList,
    MttOutputBoxCount
};
inline constexpr int MttSingleFireBoxes = 10;

// The treatment page's nine output boxes.
enum TreatOutputBox : int {
    TreatOpportunities,
    TreatTreatment,
    TreatRos,
    TreatInfluence,
    TreatArrival,
    TreatIntensity,
    TreatFlowPaths,
    TreatMajorPaths,
    TreatContour,
    TreatOutputBoxCount
};

struct PageBoxInfo {
    int controlId;
    const char* text;
};
const PageBoxInfo& GetMttOutputBoxInfo(int box);
const PageBoxInfo& GetTreatOutputBoxInfo(int box);

inline constexpr const char* FireListFilter =
    "Text Files (*.txt)|*.txt|FireList Files (*.csv)|*.csv|All Files (*.*)|*.*||";
inline constexpr const char* IdealLandscapeFilter =
    "LCP and GeoTIFF Files (*.lcp;*.tif)|*.lcp;*.tif|Landscape "
    "Files (*.lcp)|*.lcp|GeoTIFF files (*.tif)|*.tif||";

// Menu commands of the pages' own menu buttons (the overlay rows' are the page kit's).
enum MttPageCommand : int {
    CmdOpenFireListFile = 33028,
    CmdClearFireListFile = 33029,
    CmdOpenIdealLandscape = 33030,
    CmdClearIdealLandscape = 33031,
};

enum class RunSheetPage;

// What both pages share: the sheet, the run, the window, the changed state, the Launch button
// while the page is active, and the rules of their output boxes and menus.
class MttPageBase : public SheetPageRules<RunSheetRules> {
public:
    bool CanLoadCurrentShape() const { return CanLoadRunCurrentShape(run); }
    // Launch shows the page's text, enabled while the page is complete.
    void OnSetActive();
    void OnValueChanged() { MarkChanged(); }
    virtual void UpdateMenus() = 0;

protected:
    MttPageBase(RunSheetPage page, const char* text) : sheetPage(page), launchText(text) {}
    void MarkChanged();
    // An output box ticked or cleared; rosBox and intensityBox are the page's rate of spread and
    // fireline intensity.
    void TickBox(int* boxes, int box, bool checked, int rosBox, int intensityBox);
    // Select All and Remove All over the boxes from first up to last.
    void SetBoxes(int* boxes, int first, int last, int value);
    // After a menu command took a file: the map, the menus, the controls and the changed state.
    void CommandDone();

private:
    RunSheetPage sheetPage;
    const char* launchText;
};

// The pages' spin ranges: the runners' own, so that what a page refuses no runner takes. A typed value
// outside them is refused with the standard message; the least travel-time resolution follows the
// landscape (the page raises a finer stored one to the cell size).
struct TrevasseSpinRanges {
    int resolutionMin = trevasse::MinResolution, resolutionMax = trevasse::MaxResolution;
    int simTimeMin = trevasse::MinSimTime, simTimeMax = trevasse::MaxSimTime;
    int intervalMin = trevasse::MinTravelPathInterval, intervalMax = trevasse::MaxTravelPathInterval;
    int spotDelayMin = trevasse::MinSpotDelay, spotDelayMax = trevasse::MaxSpotDelay;
    int depthMin = trevasse::MinSearchDepth, depthMax = trevasse::MaxSearchDepth;
    int randomMin = trevasse::MinRandomIgnitions, randomMax = trevasse::MaxRandomIgnitions;
};

struct TreatSpinRanges {
    int resolutionMin = trevasse::MinResolution, resolutionMax = trevasse::MaxResolution;
    int dimensionMin = trevasse::MinTreatDimension, dimensionMax = trevasse::MaxTreatDimension;
    int iterationsMin = trevasse::MinTreatIterations, iterationsMax = trevasse::MaxTreatIterations;
};

class TrevassePageRules : public MttPageBase {
public:
    TrevassePageRules();
    int ignitionSource = 0; // 0 from file, 2 random, 3 fire list
    std::string ignitionFile, barrierFile, fireListFile;
    int randomIgnitions = 1;
    // The engine takes these with decimals: held, shown and stored as given, never cut to the
    // arrows' whole steps.
    double resolution = 30;
    double simulationTime = 0; // minutes
    double travelPathInterval = 500;
    double spotProbability = 0.01;
    int spotDelay = 0; // whole minutes, as are the search depths
    int numLat = 6, numVert = 4;
    int fillBarriers = 1;
    int boxes[MttOutputBoxCount] = {};
    int minimumResolution = 1; // the whole part of the landscape's cell size
    TrevasseSpinRanges ranges;

    // Enabling that UpdateControls and the menus decide.
    struct Enabling {
        bool ignitionMenu = false, ignitionPath = false, randomControls = false, fireListControls = false;
        bool singleFireOutputs = true, multiFireOutputs = false;
        bool loadCurrentShape = false, clearIgnition = false, clearBarrier = false, clearFireList = false;
    } enabling;

    // Until the window exists the page answers from the run.
    void LoadFromRun();
    void InitPage(); // OnInitDialog
    bool IsComplete() const;
    void SaveToRun();
    // The run's settings as the page now holds them, without storing them.
    MttInputs CurrentInputs() const;

    void OnSourceClicked(int source);
    void OnBoxClicked(int box, bool checked);
    void OnFillBarriersClicked(bool checked);
    void SelectAll();
    void RemoveAll();
    void OnCommand(int command);
    void UpdateControls();
    void UpdateMenus() override;
};

class TreatPageRules : public MttPageBase {
public:
    TreatPageRules();
    std::string ignitionFile, idealLandscape;
    // Decimals the engine takes, as on the travel-time page; the iterations are whole.
    double resolution = 30;
    double treatmentDimension = 300; // m
    int iterations = 1;
    double treatmentFraction = 0.5;
    int boxes[TreatOutputBoxCount] = {};
    TreatSpinRanges ranges;

    struct Enabling {
        bool loadCurrentShape = false, clearIgnition = false, clearIdealLandscape = false;
    } enabling;

    void LoadFromRun();
    void InitPage();
    bool IsComplete() const;
    void SaveToRun();
    // The run's settings as the page now holds them, without storing them.
    TreatInputs CurrentInputs() const;

    void OnBoxClicked(int box, bool checked);
    void SelectAll();
    void RemoveAll();
    void OnCommand(int command);
    void UpdateMenus() override;
};
