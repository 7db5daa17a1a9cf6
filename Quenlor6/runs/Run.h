#pragma once
// One analysis run of the project's landscape inside one analysis area: its settings of every run
// kind, the engine it owns while a launch is under way, the themes, legends, overlays and logs it
// produced, and the bookkeeping that tells whether those outputs are still current.

#include "Quenlor6/runs/Owned.h"
#include "Quenlor6/runs/RunRecords.h"
#include "Quenlor6/runs/SpatialZelomInputs.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/MemFile.h"
#include "platform/core/OleDateTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CTheme;
class CThemeLegendData;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
class CWVLegendData;
struct RunWindInputs;
struct WindSample;
class QuenlorEngine;
class MttEngine;
struct FireBehaviourLayers;
class RunDocumentLink;
class CVantrel;
class VantrelEngine;
class SpatialZelomEngine;
class CRunSheet;
class CVantrelRunSheet;
class CZELOMRunSheet;
struct UPDialogThreadData;

// The gridded-wind series of a fire-growth run in wind mode 4: one speed and one direction grid
// per period of the wind model, with what the model was run with.
struct VantrelWindGridSeries {
    int64_t gridCount = 0;
    int64_t columns = 0;
    int32_t rows = 0;
    double west = 0;
    double south = 0;
    double cellSize = 0;
    std::vector<std::vector<float>> speedGrids;       // row 0 north; mi/h
    std::vector<std::vector<int16_t>> directionGrids; // degrees
    std::vector<double> endTimes;                     // minutes of the simulation
    std::vector<std::string> dateTimes;               // the engine's texts, at most 31 characters
    std::vector<float> inputSpeeds;                   // in inputSpeedUnits
    std::vector<int16_t> inputDirections;
    std::vector<std::string> inputSpeedUnits; // "mph" or "km/h"
    std::vector<int> airTemperatures;         // Fahrenheit; empty without diurnal winds
    std::vector<int> cloudCovers;             // percent; empty without diurnal winds

    bool HasDiurnal() const { return !airTemperatures.empty() && !cloudCovers.empty(); }
    void Clear() { *this = VantrelWindGridSeries(); }
};

// The fire-growth engine's wind-model getters that a capture reads.
class VantrelWindGridSource {
public:
    virtual ~VantrelWindGridSource() = default;
    virtual int GetNumZephyrionCols() = 0;
    virtual int GetNumZephyrionRows() = 0;
    virtual int GetNumZephyrionGrids() = 0;
    virtual double GetZephyrionResolution() = 0;
    virtual double GetZephyrionXLLCorner() = 0;
    virtual double GetZephyrionYLLCorner() = 0;
    virtual void GetZephyrionGridEndTimes(int count, double* endTimes) = 0;
    // Speeds in mi/h; the last two are null without diurnal winds.
    virtual void GetZephyrionInput(int count, float* speeds, int16_t* directions, int* airTemperatures,
                                   int* cloudCovers) = 0;
    // Row pointers, the southernmost row first.
    virtual int16_t** GetZephyrionDirGrid(int index) = 0;
    virtual float** GetZephyrionSpeedGrid(int index) = 0;
    // Fills count buffers of 32 characters.
    virtual void GetZephyrionGridDateTimes(int count, char** dateTimes) = 0;
};

// The message of a launch that ends by the user's cancel.
inline constexpr const char* RunCancelledText = "The run was cancelled.";

class CRun {
public:
    CRun();
    virtual ~CRun();
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    // A new run named "Copy of <name>" with every setting and file name of the source, its
    // output-state bytes cleared and no outputs, legends or logs. The input overlays and themes
    // are built again from the copied files by whoever shows the copy.
    static std::unique_ptr<CRun> MakeCopy(const CRun& source);

    uint8_t reservedFlags[2] = {};
    // Output references into themes (not owned on their own).
    CTheme* maxSpreadDirTheme = nullptr;      // layer type 21
    CTheme* ellipseATheme = nullptr;          // 22
    CTheme* ellipseBTheme = nullptr;          // 23
    CTheme* ellipseCTheme = nullptr;          // 24
    CTheme* storedGridThemes[4] = {};         // owned; also in the area
    CTheme* idealLandscapeThemes[5] = {};     // owned; also in the area
    CTheme* maxSpotTheme = nullptr;           // 25
    CTheme* windDirectionGridTheme = nullptr; // 33
    CTheme* windSpeedGridTheme = nullptr;     // 34
    Owned<CWindVectorTheme> windVectorTheme;
    Owned<CWindVectorTheme> spreadVectorTheme;
    Owned<CWindVectorTheme> maxSpotVectorTheme;
    Owned<CWindVectorTheme> vantrelWindVectorTheme;
    Owned<CWindVectorTheme> vantrelSpreadVectorTheme;
    Owned<CVectorTheme> mttFlowPaths;
    Owned<CVectorTheme> mttMajorPaths;
    Owned<CVectorTheme> mttIgnitionsTheme;
    Owned<CVectorTheme> mttBarriersTheme;
    Owned<CVectorTheme> treatIgnitionsTheme;
    Owned<CVectorTheme> mttPerimeters;
    // Where the fires of a random-ignition or fire-list run started, one point a fire.
    Owned<CVectorTheme> mttIgnitionPoints;
    Owned<CVectorTheme> vantrelIgnitionsTheme;
    Owned<CVectorTheme> vantrelBarriersTheme;
    Owned<CVectorTheme> spotLocations;
    Owned<CVectorTheme> vantrelPerimeters;
    Owned<CContourTheme> arrivalContour;
    std::atomic<double> randomIgnitionProgress{0.0}; // written by the fire loop, read by its monitor
    int64_t reservedValue = 0;
    UPDialogThreadData* progressData = nullptr; // only while a launch's threads run
    CRunSheet* runSheet = nullptr;
    CVantrelRunSheet* vantrelSheet = nullptr;
    CZELOMRunSheet* zelomSheet = nullptr;
    uint8_t reservedByte = 0;
    std::vector<CThemeLegendData*> legends;               // owned, one per output theme
    std::vector<CThemeLegendData*> idealLandscapeLegends; // owned
    std::vector<CTheme*> themes;                          // owned output grids, in output order
    std::vector<std::unique_ptr<platform::MemFile>> runLogs;
    double windDirectionValue = -1.0; // -1 unless the wind has a fixed direction
    double windSpeedValue = 0;
    void* treeItem = nullptr;
    void* idealLandscapeTreeItem = nullptr;
    std::string name = "New Run";
    std::string extraText;
    CQNL4Doc* document = nullptr;              // not owned
    CQuenlor2WorkArea* analysisArea = nullptr; // not owned; set by the creator
    CRunInputs inputs;
    CRunOutputs outputs;
    MttInputs mtt;
    TreatInputs treat;
    VantrelInputs vantrel;
    Owned<VantrelEngine> vantrelEngine;    // from Launch until the progress dialog is gone
    Owned<MttEngine> mttEngine;            // from an MTT or TOM Launch until the progress dialog is gone
    Owned<QuenlorEngine> quenlorEngine;    // from Launch until the progress dialog is gone
    Owned<SpatialZelomEngine> zelomEngine; // from Launch until the progress dialog is gone
    int reservedCount = 1;
    uint8_t reservedSwitch = 1;
    int skipConditioning = 1;
    int conditioningStartMonth = 0;
    int conditioningStartDay = 0;
    int conditioningStartTime = 0; // hour x 100
    int conditioningStartSpare = 0;
    int conditioningStartDayOfYear = 0;
    int conditioningEndMonth = 0;
    int conditioningEndDay = 0;
    int conditioningEndTime = 0;
    int conditioningEndSpare = 0;
    int conditioningEndDayOfYear = 0;
    bool reservedBool = false;
    int reservedInt1 = 0;
    int reservedInt2 = 0;
    double reservedDouble = 0;
    int reservedInt3 = 0;
    bool basicOutputsCurrent = false;
    bool mttOutputsCurrent = false;
    bool tomOpportunitiesCurrent = false;
    bool tomOutputsCurrent = false;
    WxStream weatherStream;
    bool isVantrelRun = false;
    VantrelWindGridSeries vantrelWindGrids;
    VantrelWindGridSource* vantrelWindSource = nullptr; // the fire-growth engine's getters, while it lives
    int runStartClock = 0;                              // milliseconds
    int runEndClock = 0;
    int themesReadyClock = 0; // the launch's output themes were all handed over
    // The most iterations a terrain-wind solve of this run's launches may take; 0 the solver's own
    // limit. Not saved.
    int windSolverIterations = 0;
    bool isSpatialZelomRun = false;
    SpatialZelomInputs zelom;

    // A value >= 0 sets skipConditioning to 0/1; returns the current value.
    int SetSkipConditioning(int value);
    int SetReservedBool(int value);
    static int DaysBeforeMonth(int month) { return ::DaysBeforeMonth(month); }
    // 63 fire growth, 64 fire effects, 62 basic.
    int GetTreeImage() const;
    // The help page of the run's kind shares the tree image's number.
    int GetHelpTopic() const { return GetTreeImage(); }

    // A new basic engine on the document's landscape (any engine still held is deleted first).
    void NewQuenlor();
    void DeleteQuenlor() { quenlorEngine.reset(); }
    QuenlorEngine* GetQuenlor() const { return quenlorEngine.get(); }

    // The minimum-travel-time engine of an MTT or TOM launch (any engine still held is deleted first).
    void NewMinTravelTime();
    void DeleteMinTravelTime() { mttEngine.reset(); }
    MttEngine* GetMinTravelTime() const { return mttEngine.get(); }

    // The lines the MTT and TOM inputs files append to the basic inputs file.
    std::string BuildMttInputsBlock() const;
    std::string BuildTomInputsBlock() const;
    // The basic inputs file with the block appended; path is set once the name is reserved.
    bool WriteMttInputsFile(std::string& path);
    bool WriteTomInputsFile(std::string& path);

    // Bodies of the MTT and TOM worker threads; each reports completion on every path.
    int LaunchMtt();
    int LaunchTom();
    // On the worker, after a launch that ended with 1: themes, legends, overlays and the run log.
    int CollectMttOutputs(MttEngine& engine);
    int CollectTomOutputs(MttEngine& engine);
    // The fire-behaviour themes and vector overlays of the random-ignition analysis.
    int CollectMttQuenlorOutputs(QuenlorEngine& engine, double cellSize);
    // Threads of the random-ignition loop; 0 uses the processors the system reports.
    static void SetRandomIgnitionThreads(int threads);

    // The basic engine's inputs file. The text, or false with the reason when the conditioning
    // weather cannot be taken from its files.
    bool BuildQuenlorInputsText(std::string& text, std::string& error) const;
    // Writes the inputs file under a name of its own in the temporary folder; path is set once
    // the name is reserved (a failed write leaves the file behind).
    bool WriteQuenlorInputsFile(std::string& path);
    bool WriteQuenlorInputsFile(std::string& path, std::string& error);
    // The application's temporary folder, without a trailing separator.
    static std::string GetTemporaryFolder();

    // Body of the basic worker thread: inputs file, engine load and launch, outputs; reports
    // completion on every path. Needs progressData and the engine.
    int LaunchQuenlor();
    // On the worker, after a launch that ended with 1: themes, legends, overlays and the run log.
    // Each is built on the worker and handed to the run and the document on the UI thread. With
    // endOnCancel, a cancel ends the collection where it is (the launch drops a cancelled run's
    // outputs whole); without it everything is made and only the log is dropped.
    int CollectQuenlorOutputs(bool endOnCancel = false);
    // On the UI thread before a launch: takes the previous outputs out of the run, the document,
    // the area and the project tree.
    void ClearOutputs();
    // Takes an output theme out of the map, the tree, the area, the legends and the theme list,
    // then deletes it.
    void RemoveOutputTheme(CTheme* theme);

    // Input themes: the ideal landscape of a treatment run and the grids of a fire-effects run.
    void CreateLandscapeThemes();
    void DeleteIdealLandscapeThemes();
    void DeleteStoredGridThemes();
    void CreateFuelbedTheme();
    void CreateTenHourFmTheme();
    void CreateThousandHourFmTheme();
    void CreateDuffFmTheme();
    void DeleteFuelbedTheme();
    void DeleteTenHourFmTheme();
    void DeleteThousandHourFmTheme();
    void DeleteDuffFmTheme();
    void CreateLimitingShapeTheme();
    void DeleteLimitingShapeTheme();
    // Every fire-effects input theme whose file is set: fuelbed, limiting shape, 10-hour,
    // 1000-hour and duff moisture.
    void CreateFireEffectsInputThemes();

    // The first output theme of the layer type, else null.
    CTheme* FindTheme(int layerType) const;
    // The legend of a theme of the layer type: output legends first, then ideal-landscape ones.
    CThemeLegendData* FindLegendData(int layerType) const;
    bool IsVantrelReady() const { return vantrel.IsComplete(); }

    // The fire-growth engine (any engine still held is deleted first); the second form takes a
    // scripted one.
    void NewVantrel();
    void NewVantrel(std::unique_ptr<VantrelEngine> engine);
    void DeleteVantrel();
    VantrelEngine* GetVantrel() const { return vantrelEngine.get(); }
    // The fire-growth inputs file; false with the reason when it cannot be composed.
    bool BuildVantrelInputsText(std::string& text, std::string& error) const;
    // Writes it under a name of its own in the temporary folder (path set once reserved).
    bool WriteVantrelInputsFile(std::string& path, std::string& error);
    // Body of the fire-growth worker thread; reports completion on every path. Needs progressData
    // and the engine.
    int LaunchVantrel();
    // On the worker after a launch that ended with 1: grids, overlays, spot list, log and report.
    int CollectVantrelOutputs(VantrelEngine* engine);
    // Appends the "Fire Growth Report" to the run's logs.
    int MakeFireGrowthReport();
    // The fire-effects engine (any engine still held is deleted first); the second form takes a
    // scripted one.
    void NewSpatialZelom();
    void NewSpatialZelom(std::unique_ptr<SpatialZelomEngine> engine);
    void DeleteSpatialZelom();
    SpatialZelomEngine* GetSpatialZelom() const { return zelomEngine.get(); }
    // Body of the fire-effects worker thread: the inputs file under a name reserved for this
    // launch, the engine's load and run, the outputs; reports completion on every path. Needs
    // progressData and the engine.
    int LaunchSpatialZelom();
    // On the worker after a successful run: a theme with its legend per selected output, in list
    // order, the statistics table and warnings log when chosen, and the run log.
    int CollectSpatialZelomOutputs(SpatialZelomEngine* engine);

    // Decides which output-state bytes still hold before a launch and asks the basic engine for
    // the spread rate and intensity an MTT or TOM run needs when the run does not hold them.
    void UpdateOutputState();

    // Launch checks, in the order the run sheets call them.
    int CheckFuelMoistureValues() const; // 0 or -1 after a message; never stops a launch
    void UpdateConditioningPeriod();
    bool CheckFuelMoistureCoverage() const;
    bool CheckCustomFuelCoverage() const;
    // The engines read the whole custom fuels file whenever one is in use: a file the editor was
    // closed on "anyway" is named (the sheet's check and its first error), whichever model does not
    // read. A file switched off is not looked at.
    bool CheckCustomFuelsFile() const;
    // The custom fuels file the engines are given: none while "Use Custom Fuels" is off, although
    // the sheet keeps its name for the box ticked again.
    std::string CustomFuelsInUse() const {
        return inputs.useCustomFuels ? inputs.customFuelsFile : std::string();
    }
    // False after a message when both are valid and the start is later.
    bool CheckStartBeforeEnd(const platform::OleDateTime& start, const platform::OleDateTime& end) const;

    void RemoveWindOutputThemes();

    // The wind samples of the run's weather stream (or daily wind file) on the minutes of the run;
    // units is set to 0 English or 1 metric.
    std::vector<WindSample> GetWindSeries(int& units) const;
    // Gridded-wind series of wind mode 4: captured from the engine after a run (nothing unless
    // there is a source and the wind mode is 4), saved with the project as a GeoTIFF and its XML
    // description, read back when the project opens.
    void CaptureVantrelWindGrids();
    void CaptureVantrelWindGrids(VantrelWindGridSource* source);
    void FreeVantrelWindGrids() { vantrelWindGrids.Clear(); }
    int SaveVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath);
    // The same with the legend that sets the speed units and decimals (null: mi/h, one decimal).
    int SaveVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath,
                             const CWVLegendData* legend);
    int LoadVantrelWindGrids(const std::string& imagePath, const std::string& descriptionPath);
    // What the run's fire-growth wind vectors are made from: the wind series or the gridded winds.
    void FillRunWindInputs(RunWindInputs& wind) const;
    // The fire-growth wind vectors over the arrival grid from whatever the run's winds were (stream,
    // gridded series or atmosphere file); the area is the run's analysis area. 0 when none.
    int CreateVantrelWindVectors(CWindVectorTheme& theme, const CTheme* arrival, double east, double west,
                                 double north, double south) const;
    void DeleteRunLogs() { runLogs.clear(); }

private:
    void FillGriddedWinds(RunWindInputs& wind) const;
    bool HoldsBasicPair() const;
    // Fails a launch: the message, "Unable to run Quenlor", completion with 0.
    int FailLaunch(const std::string& message);
    // Fails a fire-growth or fire-effects launch: the message (if any), the failed status unless
    // cancelled, completion with 0.
    int FailEngineLaunch(const std::string& message, const char* failedStatus);
    // Ends a fire-growth or fire-effects launch whose engine ran: the monitor's last poll, the
    // outputs collected, then success unless a cancel came (what a cancel during the collection
    // finds collected stays).
    int CompleteEngineLaunch(const std::function<void()>& collect);
    // Ends a cancelled launch: its outputs are cleared on the UI thread, then it fails with the
    // cancel text.
    int CancelLaunch();
    void AddOutputTheme(CTheme* theme, int slot, const float* values);
    // The area's legend for a theme of the run (its classes from `values` when given); a plain
    // legend without an area or a document link.
    CThemeLegendData* NewThemeLegend(CTheme* theme, const float* values);
    // The fire-behaviour layers of the slots the outputs select, then the vector overlays; with
    // endOnCancel each stops at a cancel (between layers, between overlays, and once a row while
    // an overlay is built).
    void CollectLayers(UPDialogThreadData& data, const FireBehaviourLayers& source, bool endOnCancel = false);
    void CollectVectorOverlays(UPDialogThreadData& data, bool endOnCancel = false);
    // A made theme handed to the run on the UI thread, announced with its legend status.
    void HandOverTheme(UPDialogThreadData& data, CTheme* theme, int slot, const float* values);
    // Fails an MTT, random or TOM launch: the message, the status, completion with 0.
    int FailMttLaunch(const std::string& message, const char* status);
    int LaunchMttRandom();
    // The inputs file, landscape, engine run and outputs of a fixed-ignition MTT or a TOM launch.
    int LaunchTravelTimes(bool tom);
    // The MTT and TOM grids, contour and paths that both collections share.
    void CollectMttGrids(UPDialogThreadData& data, MttEngine& engine, bool tom);
    std::string RunLogHeader(const char* kind, const std::string& landscapeFile, double resolution) const;
    // What an engine did short of an error (terrain winds short of their tolerance): the log's
    // "#Warning: " lines; the user is told it too. The outputs stand.
    static std::string WarningLogLines(const std::string& warnings);
    // Takes a listed output theme off the map, out of the list and the area, and deletes its legend;
    // the theme itself and its tree items are left to the caller. link may be null.
    void DetachOutputTheme(RunDocumentLink* link, std::vector<CTheme*>::iterator found);
    // Removes the input theme of a slot (map, area) and deletes it.
    void RemoveInputTheme(CTheme*& slot);
    void CreateEffectsGridTheme(CTheme*& slot, const std::string& file, int band, const char* name,
                                int layerType);
    std::vector<int> AreaFuelModels() const;
    void DropAreaTheme(CTheme*& theme);
};
