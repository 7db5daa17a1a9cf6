#pragma once
// The rules of the run sheet's "Fire Behavior Options" page: which fire-behaviour grids a basic
// run computes, the processors the engine may use and how spread directions are given.

#include "Quenlor6/runsetup/PageKit.h"

#include <string>

class CRun;
class RunSheetRules;

// The page's output check boxes, in the order of the page's table.
enum RunOutputBox : int {
    OutIntensity,
    OutSpreadRate,
    OutFlameLength,
    OutHeatArea,
    OutMidflame,
    OutCrownState,
    OutCrownFractionBurned,
    OutSpreadVectors,
    OutMaxSpotVectors,
    OutMaxSpot,
    OutMaxSpotDir,
    OutMaxSpotDx,
    OutHorizRate,
    OutSolarRadiation, // the five moisture outputs need conditioned moistures
    OutFuelMoisture1,
    OutFuelMoisture10,
    OutFuelMoisture100,
    OutFuelMoisture1000,
    RunOutputBoxCount
};

struct RunOutputBoxInfo {
    int controlId;
    const char* text;
};
const RunOutputBoxInfo& GetRunOutputBoxInfo(int box);
inline bool IsMoistureOutputBox(int box) {
    return box >= OutSolarRadiation && box <= OutFuelMoisture1000;
}

inline constexpr const char* DegreeRangeText = "Error: Valid degree range is from 0 through 359.";
inline constexpr const char* ProcessorRangeFormat = "Error: Number of processors must be from 1 through %d";

class RunOutputsPageRules : public SheetPageRules<RunSheetRules> {
public:
    // machineProcessorCount 0 asks the system.
    explicit RunOutputsPageRules(int machineProcessorCount = 0);

    int boxes[RunOutputBoxCount] = {};
    int degrees = 0;
    int directionFromNorth = 0; // 0 relative to the maximum, -1 from north
    int processors = 1;
    int machineProcessors = 1;
    // The five moisture outputs are enabled only while moistures are conditioned.
    bool moistureOutputsEnabled = true;

    void LoadFromRun();
    void ApplyToRun();
    void UpdateMoistureOutputs();
    bool CheckOutputs() const;
    // Selected boxes as the status bar counts them.
    int CountSelected() const;

    void InitPage();
    void OnSetActive();

    // Handlers.
    void OnBoxClicked(int box, bool checked);
    void OnDirectionClicked(bool fromNorth);
    void OnDegreesChanged();
    void OnProcessorsChanged();
    void SelectAll();
    void RemoveAll();
    // Leaving the edits: false after the range message; the value to show is then written back.
    bool OnDegreesKillFocus(const std::string& text, std::string& shown);
    bool OnProcessorsKillFocus(const std::string& text, std::string& shown);
    // The two edits' texts into degrees and processors, each a whole number in its range; false
    // after the range message, nothing taken.
    bool TakeTyped(const std::string& degreesText, const std::string& processorsText);

private:
    bool DegreesRead(const std::string& text, int& value) const;
    bool ProcessorsRead(const std::string& text, int& value) const;
    void MarkChanged();
};
