#pragma once
// The rules of the run sheet's "Minimum Travel Time" and "Treatment Optimization Model" pages:
// their values, enabling, checks, the overlays of the ignition and barrier shapefiles they keep on
// the run, and what they write into the run.

#include "Quenlor6/runs/RunRecords.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/PageWindow.h"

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

inline constexpr const char* IgnitionOverlapText = "Error: Ignition file does not overlap Analysis Area";
inline constexpr const char* BarrierOverlapText = "Error: Barrier file does not overlap Analysis Area";
inline constexpr const char* IgnitionShapefileText = "Error: Unable to create ignition shapefile.";
inline constexpr const char* ShapefileFilter = "Arcview Shapefiles (*.shp)|*.shp||";
inline constexpr const char* FireListFilter =
    "Text Files (*.txt)|*.txt|FireList Files (*.csv)|*.csv|All Files (*.*)|*.*||";
inline constexpr const char* IdealLandscapeFilter =
    "LCP and GeoTIFF Files (*.lcp;*.tif)|*.lcp;*.tif|Landscape "
    "Files (*.lcp)|*.lcp|GeoTIFF files (*.tif)|*.tif||";

// Menu commands of the pages' menu buttons.
enum MttPageCommand : int {
    CmdOpenIgnitionFile = 33018,
    CmdLoadCurrentShape = 33019,
    CmdClearIgnitionFile = 33020,
    CmdOpenBarrierFile = 33021,
    CmdClearBarrierFile = 33022,
    CmdOpenFireListFile = 33028,
    CmdClearFireListFile = 33029,
    CmdOpenIdealLandscape = 33030,
    CmdClearIdealLandscape = 33031,
};

// What both pages share: the sheet, the run, the window and the changed state.
class MttPageBase {
public:
    void SetSheet(RunSheetRules* sheetRules) { sheet = sheetRules; }
    void SetRun(CRun* runToEdit) { run = runToEdit; }
    void AttachWindow(PageWindow* pageWindow) { window = pageWindow; }
    bool HasWindow() const { return window != nullptr; }
    bool IsChanged() const { return changed; }
    bool IsModified() const { return modified; }
    // Data exchange from the controls; true without a window.
    bool TakeData() { return window ? window->ExchangeIn() : true; }
    bool CanLoadCurrentShape() const { return CanLoadRunCurrentShape(run); }

protected:
    void ExchangeOut() {
        if (window)
            window->ExchangeOut();
    }
    void DropOverlay(int which) { DropRunOverlay(run, which); }

    RunSheetRules* sheet = nullptr;
    CRun* run = nullptr;
    PageWindow* window = nullptr;
    bool changed = false;
    bool modified = false;
};

class TrevassePageRules : public MttPageBase {
public:
    int ignitionSource = 0; // 0 from file, 2 random, 3 fire list
    std::string ignitionFile, barrierFile, fireListFile;
    int randomIgnitions = 1;
    int resolution = 30;
    int simulationTime = 0;
    int travelPathInterval = 500;
    double spotProbability = 0.01;
    int spotDelay = 0;
    int numLat = 6, numVert = 4;
    int fillBarriers = 1;
    int boxes[MttOutputBoxCount] = {};
    int minimumResolution = 1; // the whole part of the landscape's cell size

    // Enabling that UpdateControls and the menus decide.
    struct Enabling {
        bool ignitionMenu = false, ignitionPath = false, randomControls = false, fireListControls = false;
        bool singleFireOutputs = true, multiFireOutputs = false;
        bool loadCurrentShape = false, clearIgnition = false, clearBarrier = false, clearFireList = false;
    } enabling;

    // Until the window exists the page answers from the run.
    void LoadFromRun();
    void InitPage(); // OnInitDialog
    void OnSetActive();
    bool IsComplete() const;
    void SaveToRun();
    // The run's settings as the page now holds them, without storing them.
    MttInputs CurrentInputs() const;

    void OnSourceClicked(int source);
    void OnBoxClicked(int box, bool checked);
    void OnFillBarriersClicked(bool checked);
    void OnValueChanged();
    void SelectAll();
    void RemoveAll();
    void OnCommand(int command);
    void UpdateControls();
    void UpdateMenus();

private:
    void MarkChanged();
};

class TreatPageRules : public MttPageBase {
public:
    std::string ignitionFile, idealLandscape;
    int resolution = 30;
    int treatmentDimension = 300;
    int iterations = 1;
    double treatmentFraction = 0.5;
    int boxes[TreatOutputBoxCount] = {};

    struct Enabling {
        bool loadCurrentShape = false, clearIgnition = false, clearIdealLandscape = false;
    } enabling;

    void LoadFromRun();
    void InitPage();
    void OnSetActive();
    bool IsComplete() const;
    void SaveToRun();
    // The run's settings as the page now holds them, without storing them.
    TreatInputs CurrentInputs() const;

    void OnBoxClicked(int box, bool checked);
    void OnValueChanged();
    void SelectAll();
    void RemoveAll();
    void OnCommand(int command);
    void UpdateMenus();

private:
    void MarkChanged();
};
